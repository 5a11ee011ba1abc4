// What quorlinctl tells about the link: the target and the system's reason of a failure, each
// connection attempt, the permission hint, the diagnostic log, and the link in effect (paths).
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quorlin {
namespace {

using Outcome = test::CtlOutcome;

bool Contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

class LinkReport : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(LinkReport, RefusedConnectionNamesTargetAndReasonAndEachAttempt)
{
    const Outcome quiet = test::RunQuorlinctl(dir.path(), {"send", "--address", "127.0.33.5", "x"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_TRUE(quiet.out.starts_with("Network connection failed!")) << quiet.out;
    EXPECT_EQ(quiet.err, "quorlinctl: 127.0.33.5:9100: Connection refused (3 attempts, 1 s each)\n");

    const Outcome verbose =
        test::RunQuorlinctl(dir.path(), {"--verbose", "--timeout", "2", "send", "--address", "127.0.33.5", "x"});
    EXPECT_EQ(verbose.status, 1);
    EXPECT_EQ(verbose.err, "quorlinctl: target 127.0.33.5:9100\n"
                           "quorlinctl: Connecting to 127.0.33.5:9100 ... (1/3)\n"
                           "quorlinctl: Connecting to 127.0.33.5:9100 ... (2/3)\n"
                           "quorlinctl: Connecting to 127.0.33.5:9100 ... (3/3)\n"
                           "quorlinctl: 127.0.33.5:9100: Connection refused (3 attempts, 2 s each)\n");

    // The failed runs can be read afterwards in the diagnostic log, under the program's name.
    const std::string log = test::ReadFile(dir / "logs/app.log");
    EXPECT_TRUE(Contains(log, "[quorlinctl] [info] [PrinterLink.cpp:")) << log;
    EXPECT_TRUE(Contains(log, "connecting to 127.0.33.5:9100, attempt 3 of 3")) << log;
    EXPECT_TRUE(Contains(log, "connecting to 127.0.33.5:9100 failed: Connection refused")) << log;
}

// A device node the user may not open: the reason, and the group that would let them.
TEST_F(LinkReport, PermissionDeniedNamesTheGroupToJoin)
{
    if (!test::CanSwitchUser())
        GTEST_SKIP() << "needs root to run quorlinctl as an unprivileged user";
    const auto node = dir / "node";
    test::WriteFile(node, "");
    ::chmod(node.c_str(), 0600);
    std::filesystem::create_directories(dir / "sys/class/usbmisc/lp0/device");
    test::WriteFile(dir / "sys/class/usbmisc/lp0/device/bInterfaceClass", "07\n");
    std::filesystem::create_directories(dir / "dev/usb");
    std::filesystem::create_symlink(node, dir / "dev/usb/lp0");
    const test::ScopedEnv sys("QUORLIN_SYSFS_ROOT", (dir / "sys").string());
    const test::ScopedEnv dev("QUORLIN_DEV_ROOT", (dir / "dev").string());

    const struct {
        std::vector<std::string> args;
        std::string report, target, group;
    } cases[] = {
        {{"--port", "com", "--device", node.string()},
         node.string() + " is invalid,Please re-select the serial port!\n",
         node.string() + " at 9600 baud",
         "dialout"},
        {{"--port", "lpt", "--device", node.string()},
         node.string() + " is invalid,Please re-select the parallel port!\n",
         node.string(),
         "lp"},
        {{"--port", "usb"},
         "USB：Failed to open and re-plug the USB or power-on!\n",
         "USB printer " + (dir / "dev/usb/lp0").string(),
         "lp"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "send");
        args.push_back("x");
        const Outcome o = test::RunQuorlinctlUnprivileged(dir.path(), args);
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, c.report);
        const std::string opened = c.args[1] == "usb" ? (dir / "dev/usb/lp0").string() : node.string();
        EXPECT_EQ(o.err, "quorlinctl: " + c.target + ": Permission denied\nhint: join the group '" + c.group +
                             "' to open " + opened + ": sudo usermod -aG " + c.group + " $USER, then log in again\n");
    }
}

// paths shows the link the other commands would use, and where each value comes from.
TEST_F(LinkReport, PathsShowsTheLinkInEffectAndWhereEachValueComesFrom)
{
    const test::ScopedEnv dev("QUORLIN_DEV_ROOT", (dir / "dev").string());
    const std::string d = (dir / "dev").string();
    const struct {
        std::string ini;
        std::vector<std::string> args;
        std::string link;
    } cases[] = {
        {"[Other]\nA=1\n",
         {"paths"},
         "port:     net (default)\naddress:  192.168.123.100 (default), time-out 1 s per attempt (default)\n"},
        {"[Printer Set]\nPort Select=3\n[Printer Address]\nIP=127.0.0.254\n",
         {"paths", "--timeout", "5"},
         "port:     net (Printer.ini)\naddress:  127.0.0.254 (Printer.ini), time-out 5 s per attempt (option)\n"},
        {"[Printer Set]\nPort Select=1\nBaudRate Select=19200\n[Port Name]\nCom Name=COM2\n",
         {"paths"},
         "port:     com (Printer.ini)\ndevice:   COM2 (" + d +
             "/ttyS1) (Printer.ini)\nspeed:    19200 (Printer.ini)\n"},
        {"[Printer Set]\nPort Select=1\n",
         {"--port", "lpt", "paths", "--device", "/dev/lp3"},
         "port:     lpt (option)\ndevice:   /dev/lp3 (option)\n"},
        {"[Other]\nA=1\n",
         {"paths", "--port=com", "--baud", "38400"},
         "port:     com (option)\ndevice:   COM1 (" + d + "/ttyS0) (default)\nspeed:    38400 (option)\n"},
    };
    for (const auto& c : cases) {
        test::WriteFile(dir / "Printer.ini", c.ini);
        const Outcome o = test::RunQuorlinctl(dir.path(), c.args);
        SCOPED_TRACE(c.ini + testing::PrintToString(c.args));
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(o.out.starts_with("settings: " + (dir / "Printer.ini").string() +
                                      "\nlog:      " + (dir / "logs/app.log").string() + "\n"))
            << o.out;
        const auto at = o.out.find("port:");
        ASSERT_NE(at, std::string::npos) << o.out;
        EXPECT_EQ(o.out.substr(at), c.link);
    }
}

} // namespace
} // namespace quorlin
