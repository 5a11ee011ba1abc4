// The network search and the set request between hosts in network namespaces of the test's
// own: the tool on one or two Ethernet segments (bridges), virtual printers and scripted
// responders as further hosts. Nothing reaches the machine's own network.
#include "NetadminTestUtil.h"
#include "PrinterHost.h"

#include "console/Log.h"
#include "console/Translate.h"
#include "link/TcpConnection.h"
#include "netadmin/AutoIpSearch.h"
#include "netadmin/BroadcastSocket.h"
#include "support/CaptureSink.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <random>

namespace quorlin::netadmin {
namespace {

using namespace std::chrono_literals;
using quorlin::test::NetNamespace;
using quorlin::test::Segment;
using test::Hex;
using test::PrinterHost;
using test::WaitFor;

MacAddress Mac(std::uint8_t last)
{
    return {0x02, 0x51, 0x00, 0x00, 0x00, last};
}

// A search run from the tool's host, collecting what its hooks report.
class Search {
public:
    explicit Search(const NetNamespace& tool) : m_tool(tool) {}

    void Start()
    {
        const auto inside = m_tool.Enter(); // the worker thread and its socket belong to the tool's host
        m_search.Start();
    }
    std::vector<std::string> Macs() const
    {
        std::vector<std::string> texts;
        for (const auto& e : m_search.Entries())
            texts.push_back(MacText(e.mac));
        return texts;
    }
    bool WaitForCount(std::size_t count, std::chrono::milliseconds limit = 5000ms)
    {
        return WaitFor([&] { return m_search.Entries().size() >= count; }, limit);
    }
    std::vector<std::string> Problems()
    {
        std::lock_guard lock(m_mutex);
        return m_problems;
    }
    AutoIpSearch& Worker() { return m_search; }

private:
    const NetNamespace& m_tool;
    std::mutex m_mutex;
    std::vector<std::string> m_problems;
    AutoIpSearch m_search{{.found = nullptr, .problem = [this](const std::string& text) {
                               std::lock_guard lock(m_mutex);
                               m_problems.push_back(text);
                           }}};
};

class SearchLan : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = quorlin::test::NamespaceUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        m_tool.emplace();
        lanA = std::make_unique<Segment>();
        lanA->Join(tool(), "eth0", "10.15.1.1/24", 10);
    }

    // A virtual printer joining `lan` with `cidr`.
    PrinterHost& AddPrinter(Segment& lan, const std::string& cidr, std::optional<MacAddress> mac = std::nullopt,
                            int rawPort = 9100)
    {
        auto& host = *printers.emplace_back(std::make_unique<PrinterHost>());
        lan.Join(host.ns, "eth0", cidr);
        host.Start(cidr.substr(0, cidr.find('/')), mac, rawPort);
        return host;
    }

    // The tool's own host; made in SetUp, once namespaces are known to work.
    const NetNamespace& tool() const { return *m_tool; }

    std::optional<NetNamespace> m_tool;
    std::unique_ptr<Segment> lanA;
    std::vector<std::unique_ptr<PrinterHost>> printers;
};

TEST_F(SearchLan, FindsEveryPrinterOnEveryInterfaceInMacOrder)
{
    // A second network card whose default route loses to the first: the route lookup alone would
    // send the broadcast out of eth0 only.
    Segment lanB;
    lanB.Join(tool(), "eth1", "10.15.2.1/24", 20);
    AddPrinter(*lanA, "10.15.1.11/24", Mac(0x30));
    AddPrinter(*lanA, "10.15.1.12/24", Mac(0x0b));
    AddPrinter(*lanA, "192.168.123.100/24", Mac(0xa0)); // another subnet on the same wire
    AddPrinter(lanB, "10.15.2.21/24", Mac(0x0c));

    quorlin::test::TempDir dir;
    auto sink = std::make_shared<quorlin::test::CaptureSink>();
    logger::Start(dir / "logs/app.log", false, {sink});
    Search search(tool());
    search.Start();
    ASSERT_TRUE(search.WaitForCount(4)) << ::testing::PrintToString(search.Macs());
    EXPECT_EQ(search.Macs(), (std::vector<std::string>{"02-51-00-00-00-0B", "02-51-00-00-00-0C", "02-51-00-00-00-30",
                                                       "02-51-00-00-00-A0"}));
    const auto far = search.Worker().Find(Mac(0xa0));
    ASSERT_TRUE(far);
    EXPECT_EQ(FormatIpv4(far->address), "192.168.123.100");
    EXPECT_EQ(FormatIpv4(far->mask), "255.255.255.0");
    EXPECT_EQ(far->port, 9100);
    EXPECT_FALSE(far->dhcp);
    search.Worker().Stop();
    EXPECT_TRUE(search.Problems().empty()) << search.Problems().front();
    logger::Shutdown();

    int sends = 0, replies = 0;
    for (const auto& r : sink->recordsWithoutBanners()) {
        EXPECT_EQ(r.function, "CDlgAutoIp::PostMsg");
        EXPECT_FALSE(r.file.empty());
        sends += r.message == "udp sendto length = 10" && r.level == spdlog::level::info;
        replies += r.message == "udp receive data length = 34" && r.level == spdlog::level::info;
    }
    EXPECT_EQ(sends, 2); // one per interface
    EXPECT_EQ(replies, 4);
}

// Answers each search request with a scripted series of datagrams.
class ScriptedResponder {
public:
    ScriptedResponder(const NetNamespace& host, std::vector<std::string> script) : m_script(std::move(script))
    {
        const auto inside = host.Enter();
        m_socket.reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(kSearchPort);
        if (::bind(m_socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error("responder cannot bind port 9000");
        m_thread = std::thread([this] { Serve(); });
    }
    ~ScriptedResponder()
    {
        m_stop.Request();
        m_thread.join();
    }

private:
    void Serve()
    {
        char buffer[64];
        while (m_stop.WaitReadable(m_socket.get()) == StopSignal::Wake::Ready) {
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const auto n =
                ::recvfrom(m_socket.get(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))) != "KD0001FIND")
                continue;
            for (const auto& d : m_script)
                ::sendto(m_socket.get(), d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
        }
    }

    std::vector<std::string> m_script;
    link::UniqueFd m_socket;
    StopSignal m_stop;
    std::thread m_thread;
};

std::string Reply(const std::string& head, const std::string& mac, const std::string& address)
{
    return head + Hex(mac) + Hex("00 00") + Hex(address) + Hex("ff ff ff 00  0a 0f 01 01  8c 23  00");
}

TEST_F(SearchLan, IgnoresMalformedRepliesAndKeepsTheFirstReplyOfEachMac)
{
    NetNamespace host;
    lanA->Join(host, "eth0", "10.15.1.50/24");
    const std::string good = "KD0001FOUND";
    ScriptedResponder responder(
        host, {
                  Reply(good, "02 00 00 00 00 01", "0a 0f 01 33").substr(0, 33),          // one byte short
                  Reply(good, "02 00 00 00 00 02", "0a 0f 01 34") + std::string(1, '\0'), // one byte long
                  Reply("KD0001FOUNE", "02 00 00 00 00 03", "0a 0f 01 35"),               // foreign head
                  Reply("KE0001FOUND", "02 00 00 00 00 04", "0a 0f 01 36"),               // foreign head
                  Reply("kd0001found", "02 00 00 00 00 05", "0a 0f 01 37"),               // lower case: accepted
                  Reply(good, "02 00 00 00 00 05", "0a 0f 01 38"),                        // the same MAC again
                  Reply(good, "25 73 25 6e 0a 00", "0a 0f 01 39"),                        // hostile MAC bytes
                  Reply(good, "ff ff ff ff ff ff", "0a 0f 01 3a"), std::string(300, 'K'), // longer than the buffer
                  Reply(good, "00 00 00 00 00 00", "0a 0f 01 3b"),                        // the last one sent
              });
    Search search(tool());
    search.Start();
    ASSERT_TRUE(search.WaitForCount(4));
    std::this_thread::sleep_for(200ms); // anything still under way would show now
    EXPECT_EQ(search.Macs(), (std::vector<std::string>{"00-00-00-00-00-00", "02-00-00-00-00-05", "25-73-25-6E-0A-00",
                                                       "FF-FF-FF-FF-FF-FF"}));
    EXPECT_EQ(FormatIpv4(search.Worker().Find({2, 0, 0, 0, 0, 5})->address), "10.15.1.55");
}

TEST_F(SearchLan, SaveReaddressesOnlyTheChosenPrinterAndAlwaysToPort9100)
{
    auto& chosen = AddPrinter(*lanA, "10.15.1.11/24", Mac(0x11), 9101);
    auto& other = AddPrinter(*lanA, "10.15.1.12/24", Mac(0x12));
    Search search(tool());
    search.Start();
    ASSERT_TRUE(search.WaitForCount(2));
    const auto target = search.Worker().Find(Mac(0x11));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->port, 9101);
    const auto before = other.Network();

    // While the search holds port 9000 the request leaves from another port; the printer takes it.
    const AddressSettings settings{0x0A0F0164, 0xFFFF0000, 0x0A0F01FE, true};
    {
        const auto inside = tool().Enter();
        EXPECT_EQ(SendSaveRequest(*target, settings), 1);
    }
    ASSERT_TRUE(WaitFor([&] { return chosen.Network()["ip"] == "10.15.1.100"; }));
    const auto net = chosen.Network();
    EXPECT_EQ(net["mask"], "255.255.0.0");
    EXPECT_EQ(net["gateway"], "10.15.1.254");
    EXPECT_EQ(net["port"], 9100);
    EXPECT_EQ(net["dhcp"], true);

    // Once the search is gone the request leaves from port 9000 itself.
    search.Worker().Stop();
    {
        const auto inside = tool().Enter();
        EXPECT_EQ(SendSaveRequest(*target, {0x0A0F0165, 0xFFFFFF00, 0x0A0F0101, false}), 1);
    }
    ASSERT_TRUE(WaitFor([&] { return chosen.Network()["ip"] == "10.15.1.101"; }));
    EXPECT_EQ(chosen.Network()["dhcp"], false);
    EXPECT_EQ(other.Network(), before);
}

TEST_F(SearchLan, ASecondSearchStartsAfreshAndStopNeverWaitsForAReply)
{
    AddPrinter(*lanA, "10.15.1.11/24", Mac(0x11));
    Search search(tool());
    search.Start();
    ASSERT_TRUE(search.WaitForCount(1));
    search.Start(); // the list empties at once, and the printer answers the new request
    EXPECT_LE(search.Worker().Entries().size(), 1u);
    ASSERT_TRUE(search.WaitForCount(1));

    const auto before = std::chrono::steady_clock::now();
    search.Worker().Stop(); // blocked in its receive
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_FALSE(search.Worker().Running());
    // Port 9000 is free again.
    const auto inside = tool().Enter();
    BroadcastSocket socket;
    EXPECT_EQ(socket.Bind(kSearchPort), 0);
}

// Without a network card and with port 9000 taken the search cannot work; it says why, in the
// interface language.
TEST_F(SearchLan, ASearchThatCannotWorkSaysWhy)
{
    NetNamespace alone;
    const auto inside = alone.Enter();
    BroadcastSocket holder;
    ASSERT_EQ(holder.Bind(kSearchPort), 0);
    ASSERT_EQ(Translate_Load(std::filesystem::path(QUORLIN_PLUGIN_BUILD_DIR) / kLanguageLibrary), 0);
    ASSERT_EQ(Translate_SetLang(kTranslateAppKey, "zh_CN"), 0);
    Search search(alone);
    search.Start();
    ASSERT_TRUE(WaitFor([&] { return search.Problems().size() == 2; }));
    search.Worker().Stop();
    Translate_Unload();
    const auto problems = search.Problems();
    EXPECT_EQ(problems[0], "UDP 端口 9000 已被占用（Address already in use），向端口 9000 应答的打印机将无法被发现。");
    EXPECT_EQ(problems[1], "没有已启用的网络接口可用于搜索。");
}

TEST_F(SearchLan, AFloodOfRandomDatagramsLeavesABoundedSaneList)
{
    AddPrinter(*lanA, "10.15.1.11/24", Mac(0x11));
    NetNamespace flooder;
    lanA->Join(flooder, "eth0", "10.15.1.66/24");
    Search search(tool());
    search.Start();
    ASSERT_TRUE(search.WaitForCount(1));

    {
        const auto inside = flooder.Enter();
        link::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kSearchPort);
        to.sin_addr.s_addr = htonl(0x0A0F0101);
        std::mt19937 random(15);
        std::string datagram;
        const auto until = std::chrono::steady_clock::now() + 3s;
        for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < until; ++i) {
            // Every third one a well-formed reply from a forged MAC, the others random bytes.
            datagram.resize(i % 3 == 0 ? kFoundReplySize : random() % 400);
            for (auto& byte : datagram)
                byte = static_cast<char>(random());
            if (i % 3 == 0)
                datagram.replace(0, 11, i % 2 ? "KD0001FOUND" : "kd0001found");
            ::sendto(socket.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }
    std::this_thread::sleep_for(300ms);
    const auto entries = search.Worker().Entries();
    EXPECT_GT(entries.size(), 1u); // forged replies did arrive
    EXPECT_LE(entries.size(), AutoIpList::kMaxEntries);
    EXPECT_TRUE(search.Worker().Find(Mac(0x11))); // the real printer is still listed
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const auto& a, const auto& b) { return MacText(a.mac) < MacText(b.mac); }));
    const auto before = std::chrono::steady_clock::now();
    search.Worker().Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
}

} // namespace
} // namespace quorlin::netadmin
