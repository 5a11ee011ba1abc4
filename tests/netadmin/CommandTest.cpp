// The network commands: Set ID over the network against the virtual printer on loopback, and
// the ping runner.
#include "NetadminTestUtil.h"

#include "VirtualPrinter.h"
#include "netadmin/ChildProcess.h"
#include "netadmin/NetCommands.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <system_error>

namespace quorlin::netadmin {
namespace {

using namespace std::chrono_literals;
using test::Hex;
using test::WaitFor;

TEST(NetCommands, SetIdOverTheNetworkSendsTheNineByteBlockToPort4000)
{
    vprinter::Options o;
    o.address = "127.0.15.3";
    o.rawPort = -1;
    o.configPort = kConfigPort;
    quorlin::test::TempDir out;
    o.outDir = out.path();
    vprinter::VirtualPrinter printer(o);
    std::string error;
    ASSERT_TRUE(printer.Start(error)) << error;

    TcpConnection connection;
    const auto result = SetIdOverNet(connection, 0x7F000F03, 0x01020304, 1000ms);
    EXPECT_EQ(result, NetResult::Sent);
    EXPECT_EQ(SetIdReport(result), "Network send data successfully");
    EXPECT_FALSE(connection.IsOpen());
    ASSERT_TRUE(WaitFor([&] { return printer.State()["stored"]["network"]["id"] == "1.2.3.4"; }));
    EXPECT_EQ(quorlin::test::ReadFile(out / "raw-config.bin"), Hex("1f 1b 1f 33 01 02 03 04 00"));
}

TEST(NetCommands, ACommandThatCannotConnectSaysSo)
{
    TcpConnection connection;
    const auto result = SetIdOverNet(connection, 0x7F000F04, 0, 200ms); // nobody listens there
    EXPECT_EQ(result, NetResult::NotConnected);
    EXPECT_EQ(SetIdReport(result).substr(0, 26), "Network connection failed!");
    EXPECT_FALSE(connection.IsOpen());

    // A stop gives up the connection attempts at once and says that nothing went out.
    StopToken stop;
    stop.Request();
    const auto before = std::chrono::steady_clock::now();
    const auto stopped = SetIdOverNet(connection, 0x7F000F04, 0, 1000ms, &stop);
    EXPECT_EQ(stopped, NetResult::Stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_EQ(SetIdReport(stopped), "Stopped before the command was sent.");
}

// Output lines of a child, collected from its reading thread.
struct Lines {
    std::mutex mutex;
    std::vector<std::string> lines;
    void operator()(std::string_view line)
    {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    }
    std::vector<std::string> get()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
};

TEST(Ping, StreamsLinesUntilStoppedAndThenTheSummary)
{
    Lines out;
    StopSignal stop;
    ChildProcess ping(PingArguments(0x7F000001));
    auto status = std::async(std::launch::async, [&] { return ping.Run(std::ref(out), stop); });
    ASSERT_TRUE(WaitFor([&] { return out.get().size() >= 3; })); // the head and two replies
    const auto before = std::chrono::steady_clock::now();
    stop.Request();
    EXPECT_EQ(status.get(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms);
    const auto lines = out.get();
    EXPECT_EQ(lines.front().substr(0, 14), "PING 127.0.0.1");
    EXPECT_NE(lines[1].find("from 127.0.0.1"), std::string::npos);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const auto& l) { return l.find("ping statistics") != std::string::npos; }));
}

TEST(ChildProcess, LongLinesArriveInPiecesAndAStubbornChildIsKilled)
{
    Lines out;
    StopSignal stop;
    // `yes` repeats one 6000-character line for ever, and a shell never comes into it: the
    // argument's quotes and semicolon reach the program as they are.
    const std::string word = "'\";x" + std::string(5996, 'y');
    ChildProcess yes({"yes", word});
    auto status = std::async(std::launch::async, [&] { return yes.Run(std::ref(out), stop); });
    ASSERT_TRUE(WaitFor([&] { return out.get().size() >= 4; }));
    stop.Request();
    status.get();
    const auto lines = out.get();
    EXPECT_EQ(lines[0].size(), ChildProcess::kMaxLine);
    EXPECT_EQ(lines[0] + lines[1], word);
}

TEST(ChildProcess, AMissingProgramCannotStart)
{
    EXPECT_THROW(ChildProcess({"quorlin-no-such-program"}), std::system_error);
}

} // namespace
} // namespace quorlin::netadmin
