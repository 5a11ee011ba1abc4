// quorlinctl image: the PBM preview and the two logo downloads, sent to a file with --output.
#include "TestPictures.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <sstream>

namespace {

using namespace quorlin::test;
using Bytes = std::vector<std::uint8_t>;

// Runs quorlinctl with blank-separated `args`, its settings and log in `dir`; standard error is
// kept in dir/stderr.txt.
int Quorlinctl(const std::string& args, const TempDir& dir)
{
    std::vector<std::string> words;
    std::istringstream in(args);
    for (std::string word; in >> word;)
        words.push_back(word);
    const CtlOutcome outcome = RunQuorlinctl(dir.path(), std::move(words));
    WriteFile(dir / "stderr.txt", outcome.err);
    return outcome.status;
}

Bytes ReadBytes(const std::filesystem::path& path)
{
    const std::string text = ReadFile(path);
    return Bytes(text.begin(), text.end());
}

TEST(ImageCli, MonoWritesTheScaledDotsAsPbm)
{
    TempDir dir;
    const auto in = WriteBmp(dir / "wide.bmp", 600, 300, Black);
    ASSERT_EQ(Quorlinctl("image mono " + in + " -o " + (dir / "a.pbm").string(), dir), 0);
    const std::string pbm = ReadFile(dir / "a.pbm");
    const std::string header = "P4\n576 288\n";
    ASSERT_EQ(pbm.size(), header.size() + 72 * 288);
    EXPECT_EQ(pbm.substr(0, header.size()), header);
    EXPECT_EQ(pbm.find_first_not_of('\xFF', header.size()), std::string::npos);

    ASSERT_EQ(Quorlinctl("image mono " + in + " --max-width 0 -o " + (dir / "b.pbm").string(), dir), 0);
    EXPECT_EQ(ReadFile(dir / "b.pbm").substr(0, 11), "P4\n600 300\n");

    // Far wider than high: still no wider than the maximum, one row high.
    const auto flat = WriteBmp(dir / "flat.bmp", 600, 1, Black);
    ASSERT_EQ(Quorlinctl("image mono " + flat + " -o " + (dir / "c.pbm").string(), dir), 0);
    EXPECT_EQ(ReadFile(dir / "c.pbm"), "P4\n576 1\n" + std::string(72, '\xFF'));
}

TEST(ImageCli, DitherChoosesHowGreyBecomesDots)
{
    // A mid-grey picture: the adaptive threshold prints it white, the dithers half black.
    TempDir dir;
    const auto grey = WriteBmp(dir / "grey.bmp", 64, 64, [](int, int) { return Rgb{128, 128, 128}; });
    const auto blackDots = [&](const std::string& dither) {
        const auto out = dir / ("g-" + dither + ".pbm");
        EXPECT_EQ(Quorlinctl("image mono " + grey + " --dither " + dither + " -o " + out.string(), dir), 0);
        const std::string pbm = ReadFile(out).substr(std::string("P4\n64 64\n").size());
        int bits = 0;
        for (const char c : pbm)
            bits += std::popcount(static_cast<unsigned char>(c));
        return bits;
    };
    EXPECT_EQ(blackDots("adaptive"), 0);
    for (const char* dither : {"floyd-steinberg", "atkinson", "ordered"})
        EXPECT_NEAR(blackDots(dither), 64 * 64 / 2, 64 * 64 / 10) << dither;
}

TEST(ImageCli, RefusesBadInput)
{
    TempDir dir;
    WriteFile(dir / "notes.txt", "not a picture");
    EXPECT_EQ(Quorlinctl("image mono " + (dir / "notes.txt").string() + " -o " + (dir / "c.pbm").string(), dir), 2);
    EXPECT_NE(ReadFile(dir / "stderr.txt").find("notes.txt"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "c.pbm"));
    const auto in = WriteBmp(dir / "in.bmp", 8, 8, Black);
    for (const std::string& bad : std::initializer_list<std::string>{
             "mono " + in + " --max-width -1 -o x.pbm", "mono " + in + " --max-width", "mono " + in + " --bogus",
             "mono " + in + " --max-width 12x -o x.pbm", "mono " + in, "mono " + in + " " + in + " -o x.pbm",
             "nv " + in + " --kc1 256", "nv " + in + " --max-width 10", "logo", "draw " + in,
             "mono " + in + " --dither -o x.pbm", "logo " + in + " --dither random"})
        EXPECT_EQ(Quorlinctl("image " + bad, dir), 2) << bad;
}

TEST(ImageCli, LogoRefusesAListWithAFileThatDoesNotLoad)
{
    // As `logo download` does: a list with an unreadable file sends nothing and names the file.
    TempDir dir;
    const auto a = WriteBmp(dir / "a.bmp", 16, 8, Black);
    WriteFile(dir / "b.bmp", "BM?");
    const auto out = (dir / "out.bin").string();
    EXPECT_EQ(Quorlinctl("image logo " + a + " " + (dir / "b.bmp").string() + " --output " + out, dir), 2);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_NE(ReadFile(dir / "stderr.txt").find("b.bmp"), std::string::npos);

    // Nothing readable: nothing sent, not even the bare command that would clear the logos.
    EXPECT_EQ(Quorlinctl("image logo " + (dir / "b.bmp").string() + " --output " + (dir / "none.bin").string(), dir),
              2);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.bin"));
}

TEST(ImageCli, NvSendsOneDefinitionUnderItsKeyCodes)
{
    TempDir dir;
    const auto in = WriteBmp(dir / "nv.bmp", 384, 100, Black);
    const auto out = (dir / "nv.bin").string();
    ASSERT_EQ(Quorlinctl("image nv " + in + " --output " + out, dir), 0);
    ASSERT_EQ(Quorlinctl("image nv " + in + " --kc1 65 --kc2 66 --output " + out, dir), 0);
    const Bytes bytes = ReadBytes(out);
    ASSERT_EQ(bytes.size(), 2 * (16 + 4992u));
    const Bytes first(bytes.begin(), bytes.begin() + 16), second(bytes.begin() + 5008, bytes.begin() + 5024);
    EXPECT_EQ(first, (Bytes{0x1D, 0x28, 0x4C, 0x8B, 0x13, 0x30, 0x43, 0x30, 0x20, 0x20, 1, 0x80, 1, 0x68, 0, 0x31}));
    EXPECT_EQ(second, (Bytes{0x1D, 0x28, 0x4C, 0x8B, 0x13, 0x30, 0x43, 0x30, 0x41, 0x42, 1, 0x80, 1, 0x68, 0, 0x31}));

    EXPECT_EQ(Quorlinctl("image nv " + WriteBmp(dir / "big.bmp", 1000, 600, Black) + " --output " +
                             (dir / "big.bin").string(),
                         dir),
              2);
    EXPECT_NE(ReadFile(dir / "stderr.txt").find("too large"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "big.bin"));
}

} // namespace
