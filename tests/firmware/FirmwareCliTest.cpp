// quorlinctl firmware check and firmware upgrade, run as the program, against the sample files
// and the virtual printer on its serial pseudo-terminal and its USB device.
#include "HandBuilt.h"
#include "UpgradePrinter.h"

#include "support/RunCtl.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorlin::firmware::test {
namespace {

using quorlin::test::RunQuorlinctl;

class FirmwareCli : public ::testing::Test {
protected:
    // The settings folder of the program: its Printer.ini points at a loopback address where
    // nothing listens, so that only the port options below reach a printer.
    quorlin::test::TempDir settings;
};

TEST_F(FirmwareCli, CheckShowsTheLayoutLengthsAndModels)
{
    struct Case {
        const char* sample;
        const char* expected;
    };
    const Case cases[] = {
        {"short.fmw", "layout: short-header (kind 0, procedure A)\nfile length: 65536 bytes\ndata start: 8\n"
                      "payload length: 65524 bytes\ntrailer: "},
        {"long.fmw", "layout: long-header (kind 1, procedure B)\nfile length: 65536 bytes\ndata start: 116\n"
                     "payload length: 65420 bytes\npayload check: "},
        {"tagged-2048.fmw", "layout: tagged (kind 2, procedure A)\nfile length: 4096 bytes\ndata start: 2044\n"
                            "payload length: 2048 bytes\ntrailer: "},
    };
    for (const Case& c : cases) {
        const auto run = RunQuorlinctl(settings.path(), {"firmware", "check", SamplePath(c.sample).string()});
        EXPECT_EQ(run.status, 0) << c.sample << run.err;
        EXPECT_EQ(run.out.substr(0, std::string(c.expected).size()), c.expected) << run.out;
    }
    const auto tagged = RunQuorlinctl(settings.path(), {"firmware", "check", SamplePath("tagged.fmw").string()});
    EXPECT_NE(tagged.out.find("models: 2\n  P58:V1\n  P80:V1\n"), std::string::npos) << tagged.out;
}

TEST_F(FirmwareCli, CheckShowsModelBytesThatAreNoTextEscaped)
{
    // A model list is outside input: an escape sequence in it must not reach the terminal.
    const auto file = settings.path() / "escape.fmw";
    const File bytes = Tagged(8192, "KDMOAppMMCU:P58\x1b[2J,P\xe9"
                                    "80");
    quorlin::test::WriteFile(file, std::string(bytes.begin(), bytes.end()));
    const auto run = RunQuorlinctl(settings.path(), {"firmware", "check", file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("models: 2\n  P58\\x1B[2J\n  P\\xE980\n"), std::string::npos) << run.out;
}

TEST_F(FirmwareCli, CheckRefusesWithTheReasonAndStatus2)
{
    const auto tooShort = settings.path() / "short.fmw";
    const File bytes = ShortHeader(4095);
    quorlin::test::WriteFile(tooShort, std::string(bytes.begin(), bytes.end()));
    auto wrongLength = ShortHeader(8192);
    PutLe32(wrongLength, 4, 8192 - 11);
    const auto badLength = settings.path() / "length.fmw";
    quorlin::test::WriteFile(badLength, std::string(wrongLength.begin(), wrongLength.end()));
    const std::pair<std::string, std::string> cases[] = {
        {tooShort.string(), "a firmware file is 4096 to 1073741824 bytes long"},
        {badLength.string(), "not a valid firmware file: "},
        {(settings.path() / "missing.fmw").string(), "no such file"},
        {settings.path().string(), "not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        const auto run = RunQuorlinctl(settings.path(), {"firmware", "check", path});
        EXPECT_EQ(run.status, 2) << path;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("quorlinctl: " + path + ": " + reason), std::string::npos) << run.err;
    }
    EXPECT_EQ(RunQuorlinctl(settings.path(), {"firmware", "check"}).status, 2);
}

class FirmwareUpgradeCli : public FirmwareCli {
protected:
    std::vector<std::string> Serial(const std::string& sample)
    {
        return {"--port",
                "com",
                "--device",
                printer.Printer().SerialPath(),
                "firmware",
                "upgrade",
                SamplePath(sample).string()};
    }

    UpgradePrinter printer{"127.46.16.3"};
};

TEST_F(FirmwareUpgradeCli, CompletesWithProgressOnStandardError)
{
    auto run = RunQuorlinctl(settings.path(), Serial("short.fmw"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Upgrade is complete !\n");
    EXPECT_NE(run.err.find("upgrade: 5%\nupgrade: 10%\nupgrade: 15%\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("upgrade: 100%\n"), std::string::npos) << run.err;
    EXPECT_TRUE(printer.UpgradesReach(1));

    // The USB printer the link finds in the device tree, a long-header file, Chinese messages.
    run = RunQuorlinctl(settings.path(), {"firmware", "upgrade", "--port", "usb", "--message-language", "zh",
                                          SamplePath("long.fmw").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "升级完成 !\n");
    EXPECT_TRUE(printer.UpgradesReach(2));
}

TEST_F(FirmwareUpgradeCli, FailureGivesTheMessageAndTheCode)
{
    printer.Tell("firmware wrong length");
    const auto run = RunQuorlinctl(settings.path(), Serial("short.fmw"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "The upgrade process failed Code: 12! RL[74 7F 80 80] the printer did not confirm the file's "
                       "length; nothing was written\n");
    EXPECT_NE(run.err.find("quorlinctl: the upgrade failed with code 12\n"), std::string::npos) << run.err;
    EXPECT_EQ(printer.Upgrades(), 0);
}

TEST_F(FirmwareUpgradeCli, BadInputSendsNothing)
{
    const auto invalid = settings.path() / "invalid.fmw";
    quorlin::test::WriteFile(invalid, std::string(8192, 'x'));
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "com", "--device", printer.Printer().SerialPath(), "firmware", "upgrade", invalid.string()},
        {"--port", "com", "--device", printer.Printer().SerialPath(), "firmware", "upgrade", "--message-language", "fr",
         SamplePath("short.fmw").string()},
        {"--output", (settings.path() / "out.bin").string(), "firmware", "upgrade", SamplePath("short.fmw").string()},
    };
    for (const auto& args : cases) {
        const auto run = RunQuorlinctl(settings.path(), args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(settings.path() / "out.bin"));
    EXPECT_TRUE(printer.Printer().Events().empty());
}

// Reads the child's standard error until `text` appears; false when it ended first.
bool WaitForText(int fd, const std::string& text, std::string& seen)
{
    char buffer[256];
    while (seen.find(text) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1)
            return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

TEST_F(FirmwareUpgradeCli, InterruptStopsTheUpgrade)
{
    quorlin::test::WriteFile(settings.path() / "Printer.ini", "[Printer Address]\nIP=127.0.0.254\n");
    int err[2];
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    const auto outFile = settings.path() / "stdout";
    std::vector<std::string> args = {QUORLINCTL};
    for (const auto& a : Serial("long-1m.fmw"))
        args.push_back(a);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(err[1], 2);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::setenv("QUORLIN_CONFIG_DIR", settings.path().c_str(), 1);
        ::setenv("QUORLIN_LOG_DIR", (settings.path() / "logs").c_str(), 1);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(err[1]);
    std::string seen;
    const bool midData = WaitForText(err[0], "upgrade: 30%", seen);
    ::kill(child, SIGINT);
    WaitForText(err[0], "\n\x01", seen); // the rest, until the program closes its end
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(midData) << seen;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of stopping the upgrade";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(seen.find("upgrade: 100%"), std::string::npos) << seen;
    EXPECT_EQ(quorlin::test::ReadFile(outFile),
              "The upgrade was cancelled ! The printer needs the upgrade run again before it works.\n");
    EXPECT_EQ(printer.Upgrades(), 0);
}

} // namespace
} // namespace quorlin::firmware::test
