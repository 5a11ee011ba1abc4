// An independent ESC/POS parser (npos, from npm) frames the logo blocks we build: each command
// where we put it and as long as its header says. Skips when node or npos is missing.
#include "imaging/LogoCommands.h"

#include "TestPictures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include <sys/wait.h>

namespace {

using namespace quorlin::imaging;
using namespace quorlin::test;

struct Frame {
    std::string command;
    std::size_t offset = 0, length = 0;
    bool operator==(const Frame&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Frame& f)
{
    return os << f.command << " @" << f.offset << " +" << f.length;
}

// The frames npos finds in the file, or nothing (and the exit status) when it could not run.
std::vector<Frame> NposFrames(const std::string& file, int& status)
{
    const std::string source = QUORLIN_SOURCE_DIR;
    const std::string command = "NODE_PATH='" + source + "/bench/peers/node_modules' node '" + source +
                                "/tests/imaging/npos_frames.cjs' '" + file + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::vector<Frame> frames;
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream in(line);
        std::string ascii, fn;
        Frame f;
        in >> ascii >> fn >> f.offset >> f.length;
        f.command = ascii + " " + fn;
        frames.push_back(f);
    }
    const int raw = pipe ? ::pclose(pipe.release()) : -1;
    status = raw >= 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return frames;
}

TEST(NposFraming, LogoBlocksAreFramedAsWeBuildThem)
{
    if (std::system("node --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "node is not installed";
    TempDir dir;
    // npos sizes every logo of an FS q by the first one's header, so both are 576 x 144 here.
    const Built download =
        OldLogoDownload({WriteBmp(dir / "a.bmp", 800, 200, Black), WriteBmp(dir / "b.bmp", 576, 144, Black)});
    const Built define = NvDefine(WriteBmp(dir / "c.bmp", 384, 100, Black), 65, 66);
    ASSERT_TRUE(download.ok());
    ASSERT_TRUE(define.ok());
    Block all = download.blocks[0];
    all.insert(all.end(), define.blocks[0].begin(), define.blocks[0].end());
    WriteBytes(dir / "blocks.bin", all);

    int status = 0;
    const auto frames = NposFrames((dir / "blocks.bin").string(), status);
    if (status == 77)
        GTEST_SKIP() << "npos is not installed (npm ci in bench/peers)";
    ASSERT_EQ(status, 0);
    const std::size_t fsq = download.blocks[0].size();
    EXPECT_EQ(fsq, 3u + 2 * (4 + 72 * 18 * 8));
    EXPECT_EQ(frames, (std::vector<Frame>{{"FS q", 0, fsq}, {"GS (L", fsq, 16 + 4992}}));
}

} // namespace
