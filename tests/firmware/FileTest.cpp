// Reading a firmware file whole: what the upgrade dialog and the command line are given.
#include "HandBuilt.h"

#include "firmware/FirmwareFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quorlin::firmware::test {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const File& bytes)
{
    quorlin::test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

struct Loaded {
    bool ok;
    LoadProblem problem;
};

Loaded Load(const fs::path& path)
{
    LoadProblem problem = LoadProblem::None;
    int error = 0;
    const auto file = FirmwareFile::Load(path, problem, error);
    return {file.has_value(), problem};
}

TEST(FirmwareFile, ReadsTheWholeFileThroughLinks)
{
    quorlin::test::TempDir dir;
    const File bytes = ShortHeader(5000);
    Write(dir / "a.fmw", bytes);
    fs::create_symlink(dir / "a.fmw", dir / "link.fmw");
    LoadProblem problem = LoadProblem::Size;
    int error = -1;
    const auto file = FirmwareFile::Load(dir / "link.fmw", problem, error);
    ASSERT_TRUE(file);
    EXPECT_EQ(problem, LoadProblem::None);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(File(file->Bytes().begin(), file->Bytes().end()), bytes);
}

TEST(FirmwareFile, RefusesWhatIsNoFirmwareFile)
{
    quorlin::test::TempDir dir;
    Write(dir / "small.fmw", File(4095, 'x'));
    Write(dir / "large.fmw", File(4096, 'x'));
    fs::create_directory(dir / "folder.fmw");
    fs::create_symlink(dir / "gone.fmw", dir / "dangling.fmw");
    ASSERT_EQ(::mkfifo((dir / "pipe.fmw").c_str(), 0600), 0);

    EXPECT_EQ(Load(dir / "missing.fmw").problem, LoadProblem::Missing);
    EXPECT_EQ(Load(dir / "dangling.fmw").problem, LoadProblem::Missing);
    EXPECT_EQ(Load("(Drag and drop files into this window)").problem, LoadProblem::Missing);
    EXPECT_EQ(Load(dir / "folder.fmw").problem, LoadProblem::NotAFile);
    EXPECT_EQ(Load(dir / "pipe.fmw").problem, LoadProblem::NotAFile); // and no wait for a writer
    EXPECT_EQ(Load(dir / "small.fmw").problem, LoadProblem::Size);
    // Loading says nothing about the layout; the check does.
    EXPECT_TRUE(Load(dir / "large.fmw").ok);
}

} // namespace
} // namespace quorlin::firmware::test
