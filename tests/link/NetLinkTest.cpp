#include "LinkFixture.h"

#include "console/Translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
        test::Reconfigure([&](PortConfig& c) { c.printerAddress = listener.target().address; });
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
    test::Reconfigure([](PortConfig& c) { c.printerAddress = *ParseIpv4("127.0.32.2"); });
    const LinkResult failed = SendData("abc");
    EXPECT_EQ(failed.status, LinkStatus::Refused);
    EXPECT_EQ(failed.error, ECONNREFUSED);
    // After the design's text, the target and the system's reason, as the command line tells them.
    EXPECT_EQ(StatusText(), kConnectFailed + " (127.0.32.2:9100: Connection refused)");
    EXPECT_EQ(SentTotal(), 0);
    EXPECT_FALSE(Link().IsOpen(PortKind::NET));

    // The next open tries again and finds the printer that came up meanwhile.
    test::Listener listener("127.0.32.2");
    EXPECT_TRUE(OpenPort());
    EXPECT_EQ(StatusText(), kConnected);
    EXPECT_TRUE(SendData("abc"));
    EXPECT_EQ(SentTotal(), 3);
}

// The printer drops the connection: the send fails, the link reconnects once and sends the
// same block once more; the result stays false and so does the report, while the total counts
// the resend that arrived.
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
    EXPECT_EQ(SentTotal(), 5 + 6);
    const int again = listener.accept();
    ASSERT_GE(again, 0) << "one reconnection";
    EXPECT_EQ(test::ReadSome(again, 64, 300ms), "second") << "one resend of the same block";
    EXPECT_EQ(listener.accept(100ms), -1);
    EXPECT_TRUE(Link().IsOpen(PortKind::NET));
    ::close(again);
}

// A send that must never reach the printer twice (a firmware block) fails without a new
// connection: the printer never sees the block again.
TEST_F(NetLink, ResetPeerWithoutResendLeavesTheConnectionClosed)
{
    test::Listener listener("127.0.32.29");
    UseAddress(listener);
    ASSERT_TRUE(SendData("first"));
    const int first = listener.accept();
    EXPECT_EQ(test::ReadSome(first, 5), "first");
    test::ResetConnection(first);
    std::this_thread::sleep_for(100ms);

    const std::string second = "second";
    const LinkResult failed =
        Link().SendData(std::span(reinterpret_cast<const std::uint8_t*>(second.data()), second.size()), Resend::Never);
    EXPECT_FALSE(failed);
    EXPECT_EQ(StatusText(), kSendFailed);
    EXPECT_EQ(SentTotal(), 5);
    EXPECT_EQ(listener.accept(300ms), -1) << "no reconnection";
    EXPECT_FALSE(Link().IsOpen(PortKind::NET));
}

// The passing notices of a connection speak the interface language, the address filled in.
TEST_F(NetLink, ConnectingNoticeSpeaksTheInterfaceLanguage)
{
    test::Listener listener("127.0.32.30");
    UseAddress(listener);
    std::vector<std::string> notices;
    SetNoticeSink([&](const std::string& notice) { notices.push_back(notice); });
    ASSERT_EQ(Translate_Load(std::filesystem::path(QUORLIN_PLUGIN_BUILD_DIR) / kLanguageLibrary), 0);
    ASSERT_EQ(Translate_SetLang(kTranslateAppKey, "zh_CN"), 0);
    const bool sent = SendData("abc").ok();
    Translate_Unload();
    SetNoticeSink(nullptr);
    EXPECT_TRUE(sent);
    EXPECT_EQ(notices, std::vector<std::string>{"正在连接 127.0.32.30:9100 ……（1/3）"});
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
    EXPECT_EQ(StatusText(), kConnectFailed + " (127.0.32.4:9100: Connection refused)");
    EXPECT_FALSE(Link().IsOpen(PortKind::NET));

    listener = std::make_unique<test::Listener>("127.0.32.4");
    EXPECT_TRUE(SendData("z"));
    const int peer = listener->accept();
    EXPECT_EQ(test::ReadSome(peer, 1), "z");
    ::close(peer);
}

// A new printer address (or time-out) closes the open connection, so the next send goes to the
// printer the window shows; anything else keeps the connection.
TEST_F(NetLink, ChangedAddressReconnectsToTheNewPrinter)
{
    test::Listener a("127.0.32.5");
    test::Listener b("127.0.32.6");
    UseAddress(a);
    ASSERT_TRUE(SendData("1"));
    test::Reconfigure([](PortConfig& c) { c.serialName = "COM7"; });
    ASSERT_TRUE(SendData("2"));
    const int peerA = a.accept();
    EXPECT_EQ(test::ReadSome(peerA, 2), "12");

    UseAddress(b);
    EXPECT_FALSE(Link().IsOpen(PortKind::NET));
    ASSERT_TRUE(SendData("3"));
    const int peerB = b.accept();
    EXPECT_EQ(test::ReadSome(peerB, 1), "3");
    EXPECT_EQ(a.accept(100ms), -1);

    test::Reconfigure([](PortConfig& c) { c.connectTimeout = std::chrono::seconds(2); });
    EXPECT_FALSE(Link().IsOpen(PortKind::NET));
    ::close(peerA);
    ::close(peerB);
}

// Linux takes 0.0.0.0 for this computer and 255.255.255.255 for everyone: neither is a printer.
TEST_F(NetLink, NoAddressAndBroadcastAreRefused)
{
    test::Listener local("127.0.0.1"); // what 0.0.0.0 would reach
    for (const char* address : {"0.0.0.0", "255.255.255.255"}) {
        test::Reconfigure([&](PortConfig& c) { c.printerAddress = *ParseIpv4(address); });
        const LinkResult result = SendData("secret");
        EXPECT_FALSE(result) << address;
        EXPECT_EQ(StatusText(), kConnectFailed + " (" + address + ":9100: Cannot assign requested address)");
    }
    EXPECT_EQ(local.accept(100ms), -1);
}

// A reply that has not come yet is "nothing yet", not a failure; a closed connection is gone.
TEST_F(NetLink, ReadReplyTellsNothingYetFromGone)
{
    test::Listener listener("127.0.32.7");
    UseAddress(listener);
    ASSERT_TRUE(SendData("\x10\x04\x01"));
    const int peer = listener.accept();
    std::uint8_t reply[8] = {};
    LinkResult read = ReadReply(reply, sizeof reply);
    EXPECT_TRUE(read);
    EXPECT_EQ(read.count, 0u);
    EXPECT_TRUE(Link().IsOpen(PortKind::NET));

    std::thread answer([peer] {
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(::write(peer, "\x12", 1), 1);
    });
    read = ReadReply(reply, sizeof reply, 2s); // waits for the late answer
    answer.join();
    EXPECT_TRUE(read);
    EXPECT_EQ(read.count, 1u);
    EXPECT_EQ(reply[0], 0x12);

    ::close(peer);
    std::this_thread::sleep_for(50ms);
    read = ReadReply(reply, sizeof reply, 1s);
    EXPECT_EQ(read.status, LinkStatus::Gone);
    EXPECT_FALSE(Link().IsOpen(PortKind::NET));
}

TEST_F(NetLink, ChoosingAPortKindClosesEverythingAndKeepsTheReport)
{
    test::Listener listener("127.0.32.8");
    UseAddress(listener);
    ASSERT_TRUE(SendData("x"));
    const int peer = listener.accept();
    const std::string report = StatusText();
    for (const PortKind kind : {PortKind::LPT, PortKind::COM, PortKind::USB, PortKind::NET}) {
        Link().SelectPortKind(kind);
        EXPECT_EQ(Link().Config().kind, kind);
    }
    EXPECT_FALSE(Link().IsOpen(PortKind::NET));
    EXPECT_EQ(StatusText(), report);

    // No port kind at all (a bad Printer.ini value): every send refuses without a report.
    Link().SelectPortKind(std::nullopt);
    EXPECT_EQ(SendData("x").status, LinkStatus::NotOpen);
    EXPECT_EQ(StatusText(), report);
    EXPECT_EQ(listener.accept(100ms), -1);
    ::close(peer);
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
    test::Reconfigure([&](PortConfig& c) { c.outputFile = file; });
    const std::string block("\x1b@\x00\xff\n", 5);
    ASSERT_TRUE(SendData(block));
    EXPECT_EQ(StatusText(), file.string() + " write data successfully! current sended:5 bytes,total sended:5 bytes ");
    ASSERT_TRUE(SendData(""));
    EXPECT_EQ(test::ReadFile(file), "old" + block);

    test::Reconfigure([&](PortConfig& c) { c.outputFile = dir / "missing/out.bin"; });
    EXPECT_FALSE(SendData("x"));
    EXPECT_EQ(StatusText(), (dir / "missing/out.bin").string() + " write data failed!");
    EXPECT_EQ(SentTotal(), 5);
}

} // namespace
} // namespace quorlin
