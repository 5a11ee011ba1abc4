#include "LinkFixture.h"
#include "support/RunCtl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sstream>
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

// Text goes through the code page the window uses (Printer.ini, 936 by default); files go as they are.
TEST_F(SendCommand, OutputAppendsExactlyTheBytes)
{
    const auto file = dir / "capture.bin";
    test::WriteFile(dir / "text.bin", std::string("A\0B", 3));
    const Outcome a = Send({"--output", file.string(), "--file", (dir / "text.bin").string()});
    const Outcome b = Send({"--output=" + file.string(), "--port", "usb", "ü"});
    test::WriteFile(dir / "Printer.ini", "[CodePage Select]\nCodePage=1252\n");
    const Outcome c = Send({"--output", file.string(), "ü"});
    EXPECT_EQ(test::ReadFile(file), std::string("A\0B", 3) + "\xA8\xB9" + "\xFC");
    for (const Outcome& o : {a, b, c})
        EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(a.out, file.string() + " write data successfully! current sended:3 bytes,total sended:3 bytes \n");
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

// The argument rules, each case: arguments, standard input, exit status, the bytes that reach the
// capture file and a piece of the message on standard error.
struct ArgumentCase {
    std::vector<std::string> args;
    std::optional<std::string> input;
    int status;
    std::string bytes;
    std::string message;
};

TEST_F(SendCommand, ArgumentRules)
{
    const std::string capture = (dir / "capture.bin").string();
    test::WriteFile(dir / "empty.bin", "");
    test::WriteFile(dir / "a.bin", "A");
    const std::string empty = (dir / "empty.bin").string();
    const std::string a = (dir / "a.bin").string();
    const std::vector<ArgumentCase> cases = {
        {{"send", "--help"}, {}, 0, "", ""},
        {{"send", "-h", "x"}, {}, 0, "", ""},
        {{"send", "-h"}, {}, 0, "", ""},
        {{"send", "-x"}, {}, 2, "", "unknown option '-x'"},
        {{"send", "--", "-h"}, {}, 0, "-h", ""},
        {{"--port", "net", "--output", capture, "send", "lead"}, {}, 0, "lead", ""},
        {{"send", "--file", "-"}, "from a pipe", 0, "from a pipe", ""},
        {{"send"}, "implicit", 0, "implicit", ""},
        {{"send"}, "", 2, "", "standard input is empty"},
        {{"send", "--repeat", "0", "x"}, {}, 2, "", "--repeat"},
        {{"send", ""}, {}, 2, "", "the text is empty"},
        {{"send", "--file", empty}, {}, 2, "", "is empty"},
        {{"send", "--file", a, "--repeat", "2", "--number"}, {}, 0, "No.1\r\nANo.2\r\nA", ""},
        {{"send", "a", "b"}, {}, 2, "", "one TEXT"},
        {{"send", "--file"}, {}, 2, "", "needs a value"},
        {{"send", "--file", (dir / "missing").string()}, {}, 2, "", "No such file"},
        {{"send", "--file", dir.path().string()}, {}, 2, "", "a folder, not a regular file"},
        {{"send", "--file", a, "text"}, {}, 2, "", "not both"},
        {{"send", "--port", "serial", "x"}, {}, 2, "", "lpt, com, usb or net"},
        {{"send", "--timeout", "0", "x"}, {}, 2, "", "1 to 30"},
        {{"send", "--timeout", "5s", "x"}, {}, 2, "", "--timeout"},
        {{"send", "--baud", "7", "x"}, {}, 2, "", "serial speeds"},
        {{"send", "--address", "1.2.3", "x"}, {}, 2, "", "IPv4"},
        {{"send", "--device", "COM2", "--port", "net", "x"}, {}, 2, "", "--device"},
        {{"send", "--hexx", "x"}, {}, 2, "", "unknown option '--hexx'"},
        {{"send", "--number=yes", "x"}, {}, 2, "", "takes no value"},
        {{"ini", "--port", "net", "a", "b"}, {}, 2, "", "unknown option"},
        {{"--port", "net", "ini", "a", "b"}, {}, 2, "", "takes no link options"},
    };
    for (const ArgumentCase& c : cases) {
        std::filesystem::remove(capture);
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--output") == args.end() && args.front() != "--port")
            args.insert(args.begin() + 1, {"--output", capture});
        const Outcome o = test::RunQuorlinctl(dir.path(), args, c.input);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(std::filesystem::exists(capture) ? test::ReadFile(capture) : "", c.bytes);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        if (c.status == 2) {
            EXPECT_TRUE(o.out.empty()) << o.out;
        }
    }
}

// Every --help fits 100 columns, and the command list names every command.
TEST_F(SendCommand, HelpFitsAHundredColumns)
{
    const Outcome list = test::RunQuorlinctl(dir.path(), {"--help"});
    ASSERT_EQ(list.status, 0);
    std::vector<std::string> commands;
    std::istringstream lines(list.out);
    bool inCommands = false;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 100u) << line;
        if (line == "commands:")
            inCommands = true;
        else if (line.empty())
            inCommands = false;
        else if (inCommands) // the name is padded to 24 columns and may have two words ("queue set")
            commands.push_back(line.substr(2, line.find_last_not_of(' ', 25) - 1));
    }
    ASSERT_GE(commands.size(), 8u);
    for (const std::string& command : commands) {
        std::vector<std::string> args;
        std::istringstream words(command); // a two-word name is two arguments, as a user types it
        for (std::string word; words >> word;)
            args.push_back(word);
        args.push_back("--help");
        const Outcome help = test::RunQuorlinctl(dir.path(), args);
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find("usage: quorlinctl " + command), std::string::npos) << command;
        std::istringstream helpLines(help.out);
        for (std::string line; std::getline(helpLines, line);)
            EXPECT_LE(line.size(), 100u) << command << ": " << line;
    }
}

TEST_F(SendCommand, BadSettingsAndCommandsExitWithTwo)
{
    test::WriteFile(dir / "Printer.ini", "[Printer Set]\nPort Select=7\n");
    EXPECT_EQ(Send({"x"}).status, 2);
    EXPECT_EQ(test::RunQuorlinctl(dir.path(), {"frobnicate"}).status, 2);
    EXPECT_EQ(test::RunQuorlinctl(dir.path(), {}).status, 2);
}

} // namespace
} // namespace quorlin
