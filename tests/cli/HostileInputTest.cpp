// Outside files that are not what they claim: FIFOs without a writer, folders, a settings file
// that cannot be read, and a file too big to hold. quorlinctl says what is wrong, never hangs,
// and never writes over what it could not read. (Running out of memory is checked on the
// packaged program, which has no sanitizer allocator: scripts/test-deb.sh.)
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class HostileInput : public ::testing::Test {
protected:
    test::CtlOutcome Run(std::vector<std::string> args)
    {
        const auto start = Clock::now();
        test::CtlOutcome o = test::RunQuorlinctl(dir.path(), std::move(args));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "it must not wait for a writer";
        return o;
    }
    test::TempDir dir;
};

TEST_F(HostileInput, FifoAndFolderAreRefusedAsFiles)
{
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = (dir / "out.bin").string();
    for (const auto& [args, why] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"send", "--output", out, "--file", fifo.string()}, "a FIFO, not a regular file"},
             {{"send", "--output", out, "--file", dir.path().string()}, "a folder, not a regular file"},
             {{"image", "logo", "--output", out, fifo.string()}, fifo.string()},
         }) {
        const test::CtlOutcome o = Run(args);
        EXPECT_EQ(o.status, 2) << testing::PrintToString(args);
        EXPECT_NE(o.err.find(why), std::string::npos) << o.err;
    }
    EXPECT_FALSE(fs::exists(out));
}

// A settings file that exists but cannot be read: the command says so instead of sending to the
// default printer, and nothing writes over it.
TEST_F(HostileInput, UnreadableSettingsFileIsReportedAndKept)
{
    const fs::path ini = dir / "Printer.ini";
    const auto check = [&](const std::string& kind) {
        SCOPED_TRACE(kind);
        const test::CtlOutcome send = Run({"send", "x"});
        EXPECT_EQ(send.status, 2);
        EXPECT_NE(send.err.find("cannot read the settings file"), std::string::npos) << send.err;
        const test::CtlOutcome write = Run({"ini", "Printer Set", "Port Select", "1"});
        EXPECT_EQ(write.status, 1);
        const test::CtlOutcome paths = Run({"paths"});
        EXPECT_EQ(paths.status, 0);
        EXPECT_NE(paths.out.find("link:     unknown"), std::string::npos) << paths.out;
    };
    fs::create_directory(ini);
    check("a folder");
    EXPECT_TRUE(fs::is_directory(ini));
    fs::remove(ini);
    ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    check("a FIFO");
    EXPECT_TRUE(fs::is_fifo(ini));
    fs::remove(ini);
    fs::create_symlink("/dev/zero", ini);
    check("a link to a device");
    EXPECT_TRUE(fs::is_symlink(ini));
}


} // namespace
} // namespace quorlin
