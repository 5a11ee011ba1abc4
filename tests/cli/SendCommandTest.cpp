#include "LinkFixture.h"
#include "support/RunCtl.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace quorlin {
namespace {

using namespace std::chrono_literals;

using Outcome = test::CtlOutcome;

class SendCommand : public ::testing::Test {
protected:
    Outcome Send(std::vector<std::string> args)
    {
        args.insert(args.begin(), "send");
        return test::RunQuorlinctl(dir.path(), std::move(args));
    }
    test::TempDir dir;
};

TEST_F(SendCommand, SendsTextToANetworkPrinter)
{
    test::Listener listener("127.0.33.1");
    const Outcome o = Send({"--address", "127.0.33.1", "Hello"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Network send data successfully current sended:5 bytes,total sended:5 bytes \n");
    const int peer = listener.accept();
    EXPECT_EQ(test::ReadSome(peer, 16, 500ms), "Hello");
    ::close(peer);
}

TEST_F(SendCommand, UsesThePortOfPrinterIniAndSendsFilesWhole)
{
    test::Pty pty;
    // Held open so that the master keeps reading between the two runs.
    const int slave = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY);
    test::WriteFile(dir / "Printer.ini", "[Printer Set]\nPort Select=1\n[Port Name]\nCom Name=" + pty.slavePath + "\n");
    const std::string block("\x1b@\x00\xff\xe4\xb8\xad", 7);
    test::WriteFile(dir / "block.bin", block);

    const Outcome a = Send({"--file", (dir / "block.bin").string()});
    EXPECT_EQ(test::ReadSome(pty.master, 7), block);
    const Outcome b = Send({"--baud", "128000", "--", "--"});
    EXPECT_EQ(test::ReadSome(pty.master, 2), "--");
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, pty.slavePath +
                         " has been sent the data,if the printer is no action,please detect connection! current "
                         "sended:7 bytes,total sended:7 bytes \n");
    EXPECT_EQ(b.status, 0) << b.err;
    ::close(slave);
}

TEST_F(SendCommand, OutputAppendsExactlyTheBytes)
{
    const auto file = dir / "capture.bin";
    test::WriteFile(dir / "text.bin", std::string("A\0B", 3));
    const Outcome a = Send({"--output", file.string(), "--file", (dir / "text.bin").string()});
    const Outcome b = Send({"--output=" + file.string(), "--port", "usb", "ü"});
    const Outcome c = Send({"--output", file.string(), ""});
    EXPECT_EQ(test::ReadFile(file), std::string("A\0B", 3) + "\xc3\xbc");
    for (const Outcome& o : {a, b, c})
        EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(a.out, file.string() + " write data successfully! current sended:3 bytes,total sended:3 bytes \n");
    EXPECT_EQ(c.out, file.string() + " write data successfully! current sended:0 bytes,total sended:0 bytes \n");
}

TEST_F(SendCommand, FailedSendExitsWithOne)
{
    const Outcome net = Send({"--address", "127.0.33.2", "x"});
    EXPECT_EQ(net.status, 1);
    EXPECT_TRUE(net.out.starts_with("Network connection failed!")) << net.out;

    const Outcome lpt = Send({"--port", "lpt", "--device", (dir / "no-such-port").string(), "x"});
    EXPECT_EQ(lpt.status, 1);
    EXPECT_EQ(lpt.out, (dir / "no-such-port").string() + " is invalid,Please re-select the parallel port!\n");
}

TEST_F(SendCommand, BadInputExitsWithTwoAndSendsNothing)
{
    const std::string out = (dir / "never.bin").string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a", "b"},
        {"--file"},
        {"--file", (dir / "missing").string()},
        {"--file", (dir / "missing").string(), "text"},
        {"--port", "serial", "x"},
        {"--port"},
        {"--timeout", "0", "x"},
        {"--timeout", "31", "x"},
        {"--timeout", "5s", "x"},
        {"--baud", "7", "x"},
        {"--address", "1.2.3", "x"},
        {"--device", "COM2", "--port", "net", "x"},
        {"--device", "", "--port", "com", "x"},
        {"--hexx", "x"},
    };
    for (auto args : cases) {
        args.insert(args.begin(), {"--output", out});
        const Outcome o = Send(args);
        EXPECT_EQ(o.status, 2) << testing::PrintToString(args);
        EXPECT_TRUE(o.out.empty()) << o.out;
        EXPECT_NE(o.err.find("quorlinctl: "), std::string::npos) << testing::PrintToString(args);
    }
    EXPECT_FALSE(std::filesystem::exists(out));

    test::WriteFile(dir / "Printer.ini", "[Printer Set]\nPort Select=7\n");
    EXPECT_EQ(Send({"x"}).status, 2);
    EXPECT_EQ(test::RunQuorlinctl(dir.path(), {"frobnicate"}).status, 2);
    EXPECT_EQ(test::RunQuorlinctl(dir.path(), {}).status, 2);
    const Outcome help = test::RunQuorlinctl(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("send [LINK OPTIONS]"), std::string::npos);
    EXPECT_NE(help.out.find("--output FILE"), std::string::npos);
}

} // namespace
} // namespace quorlin
