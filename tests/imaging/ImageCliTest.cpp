// quorlinctl image mono: the preview file a technician looks at before downloading a logo.
#include "TestPictures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

using namespace quorlin::test;

int Quorlinctl(const std::string& args, const TempDir& dir)
{
    const std::string command = std::string(QUORLINCTL) + " " + args + " 2>" + (dir / "stderr.txt").string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ImageCli, MonoWritesTheScaledDotsAsPbm)
{
    TempDir dir;
    const auto in = WriteBmp(dir / "wide.bmp", 600, 300, Black);
    ASSERT_EQ(Quorlinctl(in + " -o " + (dir / "a.pbm").string(), dir), 2) << "no command word";
    ASSERT_EQ(Quorlinctl("image mono " + in + " -o " + (dir / "a.pbm").string(), dir), 0);
    const std::string pbm = ReadFile(dir / "a.pbm");
    const std::string header = "P4\n576 288\n";
    ASSERT_EQ(pbm.size(), header.size() + 72 * 288);
    EXPECT_EQ(pbm.substr(0, header.size()), header);
    EXPECT_EQ(pbm.find_first_not_of('\xFF', header.size()), std::string::npos);

    ASSERT_EQ(Quorlinctl("image mono " + in + " --max-width 0 -o " + (dir / "b.pbm").string(), dir), 0);
    EXPECT_EQ(ReadFile(dir / "b.pbm").substr(0, 11), "P4\n600 300\n");
}

TEST(ImageCli, MonoRefusesBadInput)
{
    TempDir dir;
    WriteFile(dir / "notes.txt", "not a picture");
    EXPECT_EQ(Quorlinctl("image mono " + (dir / "notes.txt").string() + " -o " + (dir / "c.pbm").string(), dir), 2);
    EXPECT_NE(ReadFile(dir / "stderr.txt").find("notes.txt"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "c.pbm"));
    const auto in = WriteBmp(dir / "in.bmp", 8, 8, Black);
    for (const std::string& bad : std::initializer_list<std::string>{"--max-width -1 -o x.pbm", "--max-width",
                                                                     "--max-width 12x -o x.pbm", "-o", "--bogus"})
        EXPECT_EQ(Quorlinctl("image mono " + in + " " + bad, dir), 2) << bad;
    EXPECT_EQ(Quorlinctl("image mono " + in, dir), 2) << "no output file";
}

} // namespace
