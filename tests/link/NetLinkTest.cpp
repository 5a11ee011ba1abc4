#include "LinkFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

namespace quorlin {
namespace {

using namespace std::chrono_literals;

const std::string kConnected = "Network connection successfully!";
const std::string kConnectFailed =
    "Network connection failed! If to confirm the current printer IP is correct, the cable interface connected, and "
    "restart the printer after the connection fails, you can try to increase timeout";
const std::string kSendFailed = "Network send data failed";

class NetLink : public test::LinkTest {
protected:
    void UseAddress(const test::Listener& listener)
    {
        const auto lock = LockLink();
        Link().printerAddress = listener.target();
    }
};

TEST_F(NetLink, SendsReportCountsAndKeepsTheConnection)
{
    test::Listener listener("127.0.32.1");
    UseAddress(listener);
    ASSERT_TRUE(SendData("abc"));
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(StatusText(), "Network send data successfully current sended:3 bytes,total sended:3 bytes ");
    ASSERT_TRUE(SendData("de"));
    EXPECT_EQ(StatusText(), "Network send data successfully current sended:2 bytes,total sended:5 bytes ");
    ASSERT_TRUE(SendData(""));
    EXPECT_EQ(StatusText(), "Network send data successfully current sended:0 bytes,total sended:5 bytes ");
    EXPECT_EQ(SentTotal(), 5);
    EXPECT_EQ(test::ReadSome(peer, 5), "abcde");
    EXPECT_EQ(listener.accept(100ms), -1) << "one connection for all sends";
    EXPECT_TRUE(shown.empty()) << "SendData never shows the status itself";
    ShowStatus();
    EXPECT_EQ(shown, std::vector<std::string>{StatusText()});
    ::close(peer);
}

TEST_F(NetLink, NothingListeningReportsTheConnectionFailure)
{
    {
        const auto lock = LockLink();
        Link().printerAddress = Ipv4Target{*ParseIpv4("127.0.32.2"), kPrinterPort};
    }
    EXPECT_FALSE(SendData("abc"));
    EXPECT_EQ(StatusText(), kConnectFailed);
    EXPECT_EQ(SentTotal(), 0);
    EXPECT_FALSE(Link().printerSocket.IsOpen());

    // The next open tries again and finds the printer that came up meanwhile.
    test::Listener listener("127.0.32.2");
    EXPECT_TRUE(OpenPort());
    EXPECT_EQ(StatusText(), kConnected);
    EXPECT_TRUE(SendData("abc"));
    EXPECT_EQ(SentTotal(), 3);
}

// The printer drops the connection: the send fails, the link reconnects once and sends the
// same block once more; the result stays false and so does the report.
TEST_F(NetLink, ResetPeerGivesOneReconnectionAndOneResend)
{
    test::Listener listener("127.0.32.3");
    UseAddress(listener);
    ASSERT_TRUE(SendData("first"));
    const int first = listener.accept();
    EXPECT_EQ(test::ReadSome(first, 5), "first");
    test::ResetConnection(first);
    std::this_thread::sleep_for(100ms);

    EXPECT_FALSE(SendData("second"));
    EXPECT_EQ(StatusText(), kSendFailed);
    EXPECT_EQ(SentTotal(), 5);
    const int again = listener.accept();
    ASSERT_GE(again, 0) << "one reconnection";
    EXPECT_EQ(test::ReadSome(again, 64, 300ms), "second") << "one resend of the same block";
    EXPECT_EQ(listener.accept(100ms), -1);
    EXPECT_TRUE(Link().printerSocket.IsOpen());
    ::close(again);
}

// The printer vanishes entirely: the reconnection fails too and says so; the next send opens
// again.
TEST_F(NetLink, VanishedPrinterReportsAndNextSendOpensAgain)
{
    auto listener = std::make_unique<test::Listener>("127.0.32.4");
    UseAddress(*listener);
    ASSERT_TRUE(SendData("x"));
    test::ResetConnection(listener->accept());
    listener.reset();
    std::this_thread::sleep_for(100ms);

    EXPECT_FALSE(SendData("y"));
    EXPECT_EQ(StatusText(), kConnectFailed);
    EXPECT_FALSE(Link().printerSocket.IsOpen());

    listener = std::make_unique<test::Listener>("127.0.32.4");
    EXPECT_TRUE(SendData("z"));
    const int peer = listener->accept();
    EXPECT_EQ(test::ReadSome(peer, 1), "z");
    ::close(peer);
}

TEST_F(NetLink, AddressSourceIsReadOnEveryOpenButUsedOnlyWhenClosed)
{
    test::Listener a("127.0.32.5");
    test::Listener b("127.0.32.6");
    std::uint32_t field = a.target().address;
    {
        const auto lock = LockLink();
        Link().addressSource = [&field] { return std::optional(field); };
    }
    ASSERT_TRUE(SendData("1"));
    field = b.target().address; // typed while the socket is open
    ASSERT_TRUE(SendData("2"));
    const int peerA = a.accept();
    EXPECT_EQ(test::ReadSome(peerA, 2), "12");
    EXPECT_EQ(b.accept(100ms), -1);

    CloseSocket();
    ASSERT_TRUE(SendData("3"));
    const int peerB = b.accept();
    EXPECT_EQ(test::ReadSome(peerB, 1), "3");
    ::close(peerA);
    ::close(peerB);
}

TEST_F(NetLink, ReadReplyReturnsDataAndClosesWhenNothingWaits)
{
    test::Listener listener("127.0.32.7");
    UseAddress(listener);
    ASSERT_TRUE(SendData("\x10\x04\x01"));
    const int peer = listener.accept();
    ASSERT_EQ(::write(peer, "\x12", 1), 1);
    std::this_thread::sleep_for(50ms);
    std::uint8_t reply[8] = {};
    EXPECT_EQ(ReadReply(reply, sizeof reply), 1);
    EXPECT_EQ(reply[0], 0x12);
    EXPECT_TRUE(Link().printerSocket.IsOpen());

    EXPECT_EQ(ReadReply(reply, sizeof reply), 0);
    EXPECT_FALSE(Link().printerSocket.IsOpen());
    ::close(peer);
}

TEST_F(NetLink, ChoosingAPortKindClosesEverythingAndShowsOnlyTheKind)
{
    test::Listener listener("127.0.32.8");
    UseAddress(listener);
    ASSERT_TRUE(SendData("x"));
    const std::string report = StatusText();
    for (const auto& [kind, text] : {std::pair{PortKind::LPT, "LPT:"}, std::pair{PortKind::COM, "COM:"},
                                     std::pair{PortKind::USB, "USB:"}, std::pair{PortKind::NET, "NET:"}}) {
        shown.clear();
        SelectPortKind(kind);
        EXPECT_EQ(shown, std::vector<std::string>{text});
        EXPECT_EQ(Link().kind, kind);
    }
    EXPECT_FALSE(Link().printerSocket.IsOpen());
    EXPECT_EQ(StatusText(), report);
}

// Two threads sending big blocks through one connection: every block arrives in one piece.
TEST_F(NetLink, SendsFromSeveralThreadsNeverInterleave)
{
    test::Listener listener("127.0.32.9");
    UseAddress(listener);
    constexpr std::size_t kBlock = 4 << 20; // beyond the socket buffers: sends go out in parts
    constexpr int kBlocksEach = 3;
    auto received = std::async(std::launch::async, [&] {
        const int peer = listener.accept();
        std::string all = test::ReadSome(peer, 2 * kBlocksEach * kBlock, 20s);
        ::close(peer);
        return all;
    });
    const auto sender = [](char fill) {
        const std::string block(kBlock, fill);
        for (int i = 0; i < kBlocksEach; ++i)
            EXPECT_TRUE(SendData(block));
    };
    std::thread a(sender, 'A'), b(sender, 'B');
    std::thread watcher([] {
        for (int i = 0; i < 200; ++i)
            (void)StatusText().size();
    });
    a.join();
    b.join();
    watcher.join();

    const std::string all = received.get();
    ASSERT_EQ(all.size(), 2 * kBlocksEach * kBlock);
    for (std::size_t at = 0; at < all.size(); at += kBlock)
        EXPECT_EQ(std::count(all.begin() + at, all.begin() + at + kBlock, all[at]), kBlock) << "block at " << at;
    EXPECT_EQ(SentTotal(), static_cast<std::int64_t>(all.size()));
}

TEST_F(NetLink, OutputFileAppendsTheExactBytes)
{
    const auto file = dir / "out.bin";
    test::WriteFile(file, "old");
    {
        const auto lock = LockLink();
        Link().outputFile = file;
    }
    const std::string block("\x1b@\x00\xff\n", 5);
    ASSERT_TRUE(SendData(block));
    EXPECT_EQ(StatusText(), file.string() + " write data successfully! current sended:5 bytes,total sended:5 bytes ");
    ASSERT_TRUE(SendData(""));
    EXPECT_EQ(test::ReadFile(file), "old" + block);

    {
        const auto lock = LockLink();
        Link().outputFile = dir / "missing/out.bin";
    }
    EXPECT_FALSE(SendData("x"));
    EXPECT_EQ(StatusText(), (dir / "missing/out.bin").string() + " write data failed!");
    EXPECT_EQ(SentTotal(), 5);
}

} // namespace
} // namespace quorlin
