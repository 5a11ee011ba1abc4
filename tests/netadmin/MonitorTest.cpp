// The status monitor against the virtual printer's configuration port on loopback, and against
// a hostile peer.
#include "NetadminTestUtil.h"

#include "VirtualPrinter.h"
#include "link/PrinterStatus.h"
#include "netadmin/StatusMonitor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>

namespace quorlin::netadmin {
namespace {

using namespace std::chrono_literals;
using test::Letters;
using test::WaitFor;

// A monitor that records every painting and status line.
class Watch {
public:
    Watch()
        : m_monitor({.lamps =
                         [this](const Lamps& lamps) {
                             std::lock_guard lock(m_mutex);
                             m_painted.push_back(Letters(lamps));
                         },
                     .status =
                         [this](const std::string& text) {
                             std::lock_guard lock(m_mutex);
                             m_lines.push_back(text);
                         }})
    {
    }
    StatusMonitor& monitor() { return m_monitor; }
    std::vector<std::string> painted()
    {
        std::lock_guard lock(m_mutex);
        return m_painted;
    }
    std::string latest()
    {
        std::lock_guard lock(m_mutex);
        return m_painted.empty() ? "" : m_painted.back();
    }
    bool WaitForLamps(const std::string& letters, std::chrono::milliseconds limit = 5000ms)
    {
        return WaitFor([&] { return latest() == letters; }, limit);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_painted;
    std::vector<std::string> m_lines;
    StatusMonitor m_monitor;
};

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vprinter::Options o;
        o.address = "127.0.15.1";
        o.rawPort = -1;
        o.configPort = 0;
        printer = std::make_unique<vprinter::VirtualPrinter>(o);
        std::string error;
        ASSERT_TRUE(printer->Start(error)) << error;
        port = static_cast<std::uint16_t>(printer->ConfigPort());
    }
    int Count(const std::string& cmd, const std::string& fault = "")
    {
        const auto events = printer->Events();
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
            return e.value("cmd", "") == cmd && e.value("fault", "") == fault;
        }));
    }
    void Control(const std::string& line) { ASSERT_EQ(printer->Control(line), "ok") << line; }

    std::unique_ptr<vprinter::VirtualPrinter> printer;
    std::uint32_t address = 0x7F000F01; // 127.0.15.1
    std::uint16_t port = 0;
    Watch watch;
};

TEST_F(MonitorTest, AnswersLightTheLampsAndAZeroAnswerKeepsThem)
{
    Control("status bytes 08 00 00 00");
    ASSERT_TRUE(watch.monitor().Start(address, port));
    EXPECT_FALSE(watch.monitor().Start(address, port)); // one worker at a time
    ASSERT_TRUE(watch.WaitForLamps("GGGGRGGGGR")) << watch.latest();
    Control("status bytes 04 60 0c 00");
    ASSERT_TRUE(watch.WaitForLamps("RRGGGGGGRG")) << watch.latest();
    EXPECT_EQ(watch.monitor().StoredStatus(), 0x04600C00u);

    Control("status bytes 00 00 00 00");
    const int polls = Count("ESC v");
    ASSERT_TRUE(WaitFor([&] { return Count("ESC v") >= polls + 3; }));
    EXPECT_EQ(watch.latest(), "RRGGGGGGRG");
    EXPECT_EQ(watch.monitor().StoredStatus(), 0x04600C00u);

    watch.monitor().Stop();
    watch.monitor().Join();
    EXPECT_FALSE(watch.monitor().Running());
    EXPECT_EQ(watch.latest(), "BBBBBBBBBB");
    EXPECT_EQ(watch.monitor().StoredStatus(), 0u);
    EXPECT_EQ(watch.lines(), (std::vector<std::string>{"Network monitoring connection is successful, are monitoring!",
                                                       "Network monitoring has quit!"}));
    EXPECT_EQ(Count("connected"), 1);
}

TEST_F(MonitorTest, FourEmptyAnswersKeepTheConnectionAndFiveCloseIt)
{
    Control("status bytes 08 00 00 00");
    ASSERT_TRUE(watch.monitor().Start(address, port));
    ASSERT_TRUE(watch.WaitForLamps("GGGGRGGGGR"));

    Control("fault silent 4");
    ASSERT_TRUE(WaitFor([&] { return Count("fault", "reply withheld (silent)") == 4; }));
    const int polls = Count("ESC v");
    ASSERT_TRUE(WaitFor([&] { return Count("ESC v") >= polls + 2; })); // answered again
    EXPECT_EQ(Count("connected"), 1);
    const auto painted = watch.painted();
    EXPECT_EQ(std::count(painted.begin(), painted.end(), "BBBBBBBBBR"), 0);

    Control("fault silent 5");
    ASSERT_TRUE(WaitFor([&] { return Count("connected") == 2; }));
    const auto after = watch.painted();
    const auto lost = std::find(after.begin(), after.end(), "BBBBBBBBBR");
    ASSERT_NE(lost, after.end());
    ASSERT_TRUE(watch.WaitForLamps("GGGGRGGGGR")); // it connects again and the answers come back
    // Nothing turned green between the lost connection and the next answer.
    const auto again = watch.painted();
    const auto next = std::find(again.begin() + (lost - after.begin()), again.end(), "GGGGRGGGGR");
    for (auto it = again.begin() + (lost - after.begin()); it != next; ++it)
        EXPECT_EQ(it->find('G'), std::string::npos) << *it;
}

// A printer that takes the connection but never answers shows nothing of its state: no lamp turns
// green, lamps 0 to 8 stay black and the online lamp red, through every reconnection, and the
// status line says once that it does not answer. The lamps come back with its first answer.
TEST_F(MonitorTest, ASilentPrinterIsNeverShownOnline)
{
    Control("status bytes 04 00 00 00");
    Control("fault silent on");
    ASSERT_TRUE(watch.monitor().Start(address, port));
    ASSERT_TRUE(WaitFor([&] { return Count("connected") >= 3; }, 10000ms)) << "five misses close each connection";
    for (const auto& lamps : watch.painted())
        EXPECT_EQ(lamps.find('G'), std::string::npos) << lamps;
    EXPECT_EQ(watch.latest(), "BBBBBBBBBR");
    const std::string silent =
        "Network monitoring: the printer 127.0.15.1:" + std::to_string(port) + " does not answer!";
    EXPECT_EQ(watch.lines(), std::vector<std::string>{silent});

    Control("fault silent off");
    ASSERT_TRUE(watch.WaitForLamps("GGGGGGGGGG"));
    EXPECT_EQ(watch.lines(),
              (std::vector<std::string>{silent, "Network monitoring connection is successful, are monitoring!"}));
    // Silent again after answers: the lamps keep the last answer for four misses, then go.
    Control("fault silent on");
    ASSERT_TRUE(watch.WaitForLamps("BBBBBBBBBR"));
    EXPECT_EQ(watch.lines().back(), silent);
}

TEST_F(MonitorTest, StopDuringThePauseAfterAFailedConnectionEndsTheWorkerAtOnce)
{
    Control("fault refuse on");
    ASSERT_TRUE(watch.monitor().Start(address, port));
    // Black from the start (nothing read), and black again for the pause: no lamp is green
    // before an answer.
    ASSERT_TRUE(WaitFor([&] { return watch.painted().size() >= 2; }, 8000ms));
    EXPECT_EQ(watch.painted()[0], "BBBBBBBBBB");
    EXPECT_EQ(watch.painted()[1], "BBBBBBBBBB");
    const auto before = std::chrono::steady_clock::now();
    watch.monitor().Stop();
    watch.monitor().Join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 300ms);
    EXPECT_EQ(watch.lines(), std::vector<std::string>{"Network monitoring has quit!"});
}

// Serves the monitor badly: the first connection gets 20 bytes of garbage and is closed, every
// later one is closed at once.
class HostilePeer {
public:
    HostilePeer()
    {
        m_listener.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000F02);
        socklen_t size = sizeof a;
        if (::bind(m_listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_listener.get(), 8) != 0 ||
            ::getsockname(m_listener.get(), reinterpret_cast<sockaddr*>(&a), &size) != 0)
            throw std::runtime_error("hostile peer cannot listen");
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~HostilePeer()
    {
        m_stop.Request();
        m_thread.join();
    }
    std::uint32_t address() const { return 0x7F000F02; }
    std::uint16_t port() const { return m_port; }
    int connections() const { return m_connections; }

    static constexpr std::uint8_t kGarbage[20] = {0x9c, 0x61, 0x0c, 0x77, 0xff, 0x00, 0x13, 0x37, 0x80, 0x01,
                                                  0xfe, 0x1b, 0x76, 0x00, 0x42, 0x42, 0x00, 0xaa, 0x55, 0x0d};

private:
    void Serve()
    {
        while (m_stop.WaitReadable(m_listener.get()) == StopSignal::Wake::Ready) {
            link::UniqueFd peer(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (m_connections++ > 0 || m_stop.WaitReadable(peer.get(), 2000ms) != StopSignal::Wake::Ready)
                continue;
            // The request is read first: closing with unread bytes would reset the connection
            // and could take the garbage with it.
            char request[16];
            [[maybe_unused]] auto n = ::recv(peer.get(), request, sizeof request, 0);
            n = ::send(peer.get(), kGarbage, sizeof kGarbage, MSG_NOSIGNAL);
        }
    }

    link::UniqueFd m_listener;
    std::uint16_t m_port = 0;
    std::atomic<int> m_connections{0};
    StopSignal m_stop;
    std::thread m_thread;
};

TEST(MonitorBadPeer, GarbageAndClosedConnectionsLeaveSaneLamps)
{
    HostilePeer peer;
    Watch watch;
    ASSERT_TRUE(watch.monitor().Start(peer.address(), peer.port()));
    ASSERT_TRUE(WaitFor([&] { return peer.connections() >= 3; }, 15000ms));
    watch.monitor().Stop();
    watch.monitor().Join();

    const auto painted = watch.painted();
    for (const auto& lamps : painted)
        EXPECT_EQ(lamps.find('-'), std::string::npos) << lamps;
    // The garbage's first four bytes were taken as the status once.
    const auto fromGarbage = Letters(LampsForStatus(StatusValue(HostilePeer::kGarbage)));
    EXPECT_NE(std::find(painted.begin(), painted.end(), fromGarbage), painted.end()) << fromGarbage;
    EXPECT_EQ(painted.back(), "BBBBBBBBBB");
}

} // namespace
} // namespace quorlin::netadmin
