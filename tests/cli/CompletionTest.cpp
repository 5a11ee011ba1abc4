// The bash completion of quorlinctl, run in bash as the shell would run it at a Tab.
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace quorlin {
namespace {

struct CompletionCase {
    std::vector<std::string> words; // after the program's name; the last one is under the cursor
    std::vector<std::string> offered;
    std::vector<std::string> notOffered;
};

class Completion : public ::testing::Test {
protected:
    // What the completion function offers for `words`.
    std::vector<std::string> Offered(const std::vector<std::string>& words)
    {
        std::vector<std::string> args = {"bash",
                                         "-c",
                                         "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                                         "_quorlinctl; printf '%s\\n' \"${COMPREPLY[@]}\"",
                                         "bash",
                                         QUORLINCTL_COMPLETION,
                                         QUORLINCTL};
        args.insert(args.end(), words.begin(), words.end());
        const test::CtlOutcome o = test::RunProgram(args, {{"QUORLIN_CONFIG_DIR", dir.path().string()},
                                                           {"QUORLIN_LOG_DIR", (dir / "logs").string()},
                                                           {"QUORLIN_SYSFS_ROOT", (dir / "sys").string()},
                                                           {"QUORLIN_DEV_ROOT", (dir / "dev").string()}});
        EXPECT_EQ(o.status, 0) << o.err;
        std::vector<std::string> lines;
        std::istringstream in(o.out);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
        return lines;
    }

    test::TempDir dir;
};

TEST_F(Completion, OffersCommandsOptionsValuesAndPaths)
{
    // A serial port in a fake device tree, and a file to send.
    std::filesystem::create_directories(dir / "sys/devices/pnp0/00:01/tty/ttyUSB7");
    test::WriteFile(dir / "sys/devices/pnp0/00:01/tty/ttyUSB7/uevent", "DEVNAME=ttyUSB7\n");
    std::filesystem::create_symlink("../../../00:01", dir / "sys/devices/pnp0/00:01/tty/ttyUSB7/device");
    std::filesystem::create_directories(dir / "sys/class/tty");
    std::filesystem::create_directory_symlink("../../devices/pnp0/00:01/tty/ttyUSB7", dir / "sys/class/tty/ttyUSB7");
    test::WriteFile(dir / "data.bin", "x");
    const std::string d = dir.path().string();

    const CompletionCase cases[] = {
        {{"s"}, {"send", "status", "selftest"}, {"list", "paths", "--port"}},
        {{""}, {"list", "paths", "send", "status"}, {}},
        {{"send", "--ch"}, {"--check-status"}, {"--file"}},
        {{"send", "--port", ""}, {"lpt", "com", "usb", "net"}, {}},
        {{"--port", "u"}, {"usb"}, {"net"}},
        {{"--verbose", "--port", ""}, {"lpt", "net"}, {"send"}},
        {{"--output", "--port", ""}, {"send"}, {"lpt"}}, // "--port" is the file's name here
        {{"--port", "usb", "--"}, {"--address", "--verbose", "--version"}, {"--check-status"}},
        {{"--port", "usb", "st"}, {"status"}, {"send"}},
        {{"send", "--port", "=", "n"}, {"net"}, {"--port=net"}},
        {{"status", "--"}, {"--json", "--help", "--port", "--verbose"}, {"--check-status"}},
        {{"ini", "--"}, {"--help"}, {"--port"}},
        {{"send", "--device", ""}, {d + "/dev/ttyUSB7"}, {}},
        {{"send", "--file", d + "/da"}, {d + "/data.bin"}, {}},
        {{"send", "--", "--"}, {}, {"--help", "--file"}},
    };
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const std::vector<std::string> offered = Offered(c.words);
        for (const std::string& word : c.offered)
            EXPECT_NE(std::find(offered.begin(), offered.end(), word), offered.end())
                << word << " not in " << testing::PrintToString(offered);
        for (const std::string& word : c.notOffered)
            EXPECT_EQ(std::find(offered.begin(), offered.end(), word), offered.end()) << word;
    }
    // Completing leaves no trace in the diagnostic log.
    EXPECT_FALSE(std::filesystem::exists(dir / "logs"));
}

} // namespace
} // namespace quorlin
