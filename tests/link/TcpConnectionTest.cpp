#include "LinkFixture.h"

#include "link/TcpConnection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <sched.h>
#include <thread>

namespace quorlin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(TcpConnection, ConnectsOnceAndReceiveNeverWaits)
{
    test::Listener listener("127.0.31.1");
    TcpConnection c;
    const auto start = Clock::now();
    ASSERT_EQ(c.Connect(listener.target(), 1000ms), kConnectOk);
    EXPECT_LT(Clock::now() - start, 900ms);
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);

    char buffer[16];
    const auto before = Clock::now();
    EXPECT_EQ(c.ReceiveBytes(buffer, sizeof buffer), -1);
    EXPECT_LT(Clock::now() - before, 200ms);

    ASSERT_EQ(::write(peer, "ok", 2), 2);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(c.ReceiveBytes(buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer, 2), "ok");

    EXPECT_EQ(c.SendBytes("\x1b@", 2), 2);
    EXPECT_EQ(test::ReadSome(peer, 2), "\x1b@");

    ::close(peer);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(c.ReceiveBytes(buffer, sizeof buffer), 0); // the peer closed

    EXPECT_EQ(c.Close(), 0);
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(c.Close(), -1);
    EXPECT_EQ(c.SendBytes("x", 1), -1);
}

// A big block goes out whole even while the peer is slow to read.
TEST(TcpConnection, SendsLargeBlocksWhole)
{
    test::Listener listener("127.0.31.2");
    TcpConnection c;
    ASSERT_EQ(c.Connect(listener.target(), 1000ms), kConnectOk);
    const int peer = listener.accept();
    std::string block(4 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    auto reader = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(200ms);
        return test::ReadSome(peer, block.size(), 10s);
    });
    EXPECT_EQ(c.SendBytes(block.data(), block.size()), static_cast<long>(block.size()));
    EXPECT_TRUE(reader.get() == block);
    ::close(peer);
}

// Nothing listens: each attempt is refused at once. The refusal is a failure, never a connection.
TEST(TcpConnection, RefusedConnectionFailsAfterThreeAttempts)
{
    TcpConnection c;
    const auto start = Clock::now();
    EXPECT_EQ(c.Connect(Ipv4Target{*ParseIpv4("127.0.31.3"), 9}, 1000ms), kConnectFailed);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 1000ms); // two pauses of 500 ms between the three attempts
    EXPECT_LT(took, 3000ms);
    EXPECT_FALSE(c.IsOpen());
}

TEST(TcpConnection, ParsesAndFormatsDottedAddresses)
{
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {"192.168.123.100", 0xC0A87B64},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"256.1.1.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {"", std::nullopt},
        {"1..2.3", std::nullopt},
        {"0001.2.3.4", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseIpv4(c.text), c.value) << c.text;
        if (c.value) {
            EXPECT_EQ(FormatIpv4(*c.value), c.text);
        }
    }
}

// Runs `body` on a thread of its own inside a new network namespace with a veth pair
// (v0 10.201.0.1/24 up, v1 up without an address), so that 10.201.0.2 never answers.
// Returns false when namespaces cannot be made here.
bool InPrivateNetwork(const std::function<void()>& body, std::string& why)
{
    bool ready = false;
    std::thread worker([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
            return;
        }
        // Commands run by this thread inherit its namespace.
        if (std::system("ip link add v0 type veth peer name v1 && ip addr add 10.201.0.1/24 dev v0 && "
                        "ip link set v0 up && ip link set v1 up") != 0) {
            why = "cannot create a veth pair in the namespace";
            return;
        }
        ready = true;
        body();
    });
    worker.join();
    return ready;
}

TEST(TcpConnection, SilentAddressTimesOutAfterThreeAttempts)
{
    int result = 0;
    Clock::duration took{};
    std::string why;
    const bool ran = InPrivateNetwork(
        [&] {
            TcpConnection c;
            const auto start = Clock::now();
            result = c.Connect(Ipv4Target{*ParseIpv4("10.201.0.2"), kPrinterPort}, 1000ms);
            took = Clock::now() - start;
        },
        why);
    if (!ran)
        GTEST_SKIP() << "no private network namespace: " << why;
    EXPECT_EQ(result, kConnectTimedOut);
    EXPECT_GE(took, 4000ms); // three time-outs and two pauses
    EXPECT_LT(took, 6500ms);
}

TEST(TcpConnection, FlushDropsTheTargetsNeighbourEntryOnly)
{
    std::string before, after, why;
    const bool ran = InPrivateNetwork(
        [&] {
            const auto table = [] {
                std::string out;
                if (FILE* p = ::popen("ip -4 neigh show dev v0", "r")) {
                    char line[256];
                    while (std::fgets(line, sizeof line, p))
                        out += line;
                    ::pclose(p);
                }
                return out;
            };
            std::system("ip neigh add 10.201.0.7 lladdr 02:00:00:00:00:07 dev v0 nud stale && "
                        "ip neigh add 10.201.0.8 lladdr 02:00:00:00:00:08 dev v0 nud stale");
            before = table();
            FlushNeighbourEntries(*ParseIpv4("10.201.0.7"));
            after = table();
        },
        why);
    if (!ran)
        GTEST_SKIP() << "no private network namespace: " << why;
    EXPECT_NE(before.find("10.201.0.7 "), std::string::npos) << before;
    EXPECT_EQ(after.find("10.201.0.7 "), std::string::npos) << after;
    EXPECT_NE(after.find("10.201.0.8 "), std::string::npos) << after;
}

} // namespace
} // namespace quorlin
