// quorlinctl logo, nv and raster: the bytes each command writes to --output, and the input they
// refuse with nothing sent.
#include "TestPictures.h"
#include "VirtualPrinter.h"
#include "support/Hex.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

using namespace quorlin::test;
namespace fs = std::filesystem;

using quorlin::test::Hex;

const std::string kFeed = Hex("0A 0A 0A 0A 0A 0A 00");
const std::string kCut = Hex("1D 56 01 00 0A 0A 00");

Rgb White(int, int)
{
    return {255, 255, 255};
}

// The gray threshold at 121/122, pure blue white and pure red black, then white.
Rgb Thresholds(int x, int)
{
    switch (x) {
    case 0:
        return {121, 121, 121};
    case 1:
        return {122, 122, 122};
    case 2:
        return {0, 0, 255};
    case 3:
        return {255, 0, 0};
    default:
        return {255, 255, 255};
    }
}

class LogoCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>();
        const auto at = [](const char* name) { return (s_dir->path() / name).string(); };
        WriteBmp(at("800x200.bmp"), 800, 200, Black);
        WriteBmp(at("16x8.bmp"), 16, 8, Black);
        WriteBmp(at("576x200.bmp"), 576, 200, Black);
        WriteBmp(at("600x800.bmp"), 600, 800, Black);
        WriteBmp(at("640x832.bmp"), 640, 832, Black);
        WriteBmp(at("640x819.bmp"), 640, 819, Black); // a GS ( L command of 65 536 bytes
        WriteBmp(at("384x100.bmp"), 384, 100, Black);
        WriteBmp(at("383x100.bmp"), 383, 100, Black);
        WriteBmp(at("385x2.bmp"), 385, 2, White);
        WriteBmp(at("threshold.bmp"), 384, 1, Thresholds);
        // A PNG cut off in the middle of its picture data.
        const std::string png = ReadFile(fs::path(QUORLIN_SOURCE_DIR) / "data/Logo_Sample/logo_576.png");
        WriteFile(at("truncated.png"), png.substr(0, png.size() / 2));
        fs::create_directory(at("folder.png"));
        // A header that claims 100 000 x 100 000 dots.
        auto huge = Bmp24(1, 1, Black);
        for (int i = 0; i < 4; ++i)
            huge[18 + i] = huge[22 + i] = static_cast<std::uint8_t>(100000 >> (8 * i));
        WriteBytes(at("huge.bmp"), huge);
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    // Runs quorlinctl with blank-separated `args`, in which @NAME stands for the picture NAME, and
    // its bytes going to a new output file.
    static CtlOutcome Run(const std::string& args, const std::string& out)
    {
        std::vector<std::string> words;
        std::istringstream in(args);
        for (std::string word; in >> word;)
            words.push_back(word[0] == '@' ? (s_dir->path() / word.substr(1)).string() : word);
        words.insert(words.end(), {"--output", out});
        fs::remove(out);
        return RunQuorlinctl(s_dir->path(), std::move(words));
    }
    static std::string OutFile() { return (s_dir->path() / "out.bin").string(); }

    static std::unique_ptr<TempDir> s_dir;
};

std::unique_ptr<TempDir> LogoCommands::s_dir;

TEST_F(LogoCommands, SendTheBlocksOfTheLogoBuilders)
{
    const struct {
        const char* args;
        std::string start; // the first bytes sent
        std::size_t size;  // all bytes sent
    } cases[] = {
        {"logo print --size 2 --no-cut", Hex("1B 40 1B 61 01 1D 54 1C 70 01 32 1B 40 00") + kFeed, 21},
        {"logo print", Hex("1B 40 1B 61 01 1D 54 1C 70 01 30 1B 40 00") + kFeed + kCut, 28},
        {"logo clear", Hex("1C 71 01 01 00 01 00 00 00 00 00 00 00 00 00"), 15},
        // 800 x 200 goes down to 576 x 144: 72 x 18 units.
        {"logo download @800x200.bmp", Hex("1C 71 01 48 00 12 00 FF FF"), 7 + 72 * 18 * 8},
        {"logo download @16x8.bmp @800x200.bmp",
         Hex("1C 71 02 02 00 01 00") + std::string(16, '\xFF') + Hex("48 00 12 00"), 3 + 4 + 16 + 4 + 72 * 18 * 8},
        {"logo download @576x200.bmp @576x200.bmp @576x200.bmp @576x200.bmp @576x200.bmp @576x200.bmp",
         Hex("1C 71 06 48 00 19 00"), 86427},
        {"nv print --kc1 65 --kc2 66 --size 3 --no-cut",
         Hex("1B 40 1B 61 01 1D 54 1D 28 4C 06 00 30 45 41 42 02 02") + kFeed, 25},
        {"nv print --kc1 126 --kc2 32 --size 1", Hex("1B 40 1B 61 01 1D 54 1D 28 4C 06 00 30 45 7E 20 02 01"),
         18 + 7 + 7},
        {"nv delete --kc1 31 --kc2 32", Hex("1D 28 4C 04 00 30 42 1F 20"), 9},
        {"nv delete --kc1 127 --kc2 32", Hex("1D 28 4C 04 00 30 42 7F 20"), 9},
        {"nv delete --kc1 288 --kc2 66", Hex("1D 28 4C 04 00 30 42 20 42"), 9},
        {"nv delete-all", Hex("1D 28 4C 05 00 30 41 43 4C 52"), 10},
        // 75 x 800 data bytes and 16 of header.
        {"nv define @600x800.bmp --kc1 32 --kc2 33", Hex("1D 28 4C 6B EA 30 43 30 20 21 01 58 02 20 03 31"), 60016},
        {"raster @384x100.bmp --width 384", Hex("1D 76 30 00 30 00 64 00 FF"), 4808},
        {"raster @385x2.bmp --width 384", Hex("1D 76 30 00 31 00 02 00 00"), 8 + 49 * 2},
        {"raster @threshold.bmp --width 384", Hex("1D 76 30 00 30 00 01 00 90 00"), 8 + 48},
    };
    for (const auto& c : cases) {
        const CtlOutcome outcome = Run(c.args, OutFile());
        ASSERT_EQ(outcome.status, 0) << c.args << "\n" << outcome.err;
        const std::string sent = ReadFile(OutFile());
        EXPECT_EQ(sent.size(), c.size) << c.args;
        EXPECT_EQ(sent.substr(0, c.start.size()), c.start) << c.args;
    }
}

TEST_F(LogoCommands, ReportWhatWasSent)
{
    EXPECT_NE(Run("logo clear", OutFile()).out.find("Clear success!"), std::string::npos);
    EXPECT_NE(Run("nv print --kc1 32 --kc2 32", OutFile()).out.find("Print Bitmap command send successful"),
              std::string::npos);
}

// A print whose first block fails sends neither the feed nor the cut after it: the printer resets
// the connection after two bytes, the link resends that block once, and the job ends there.
TEST_F(LogoCommands, NothingFollowsABlockThatFailed)
{
    const TempDir settings;
    quorlin::vprinter::Options o;
    o.address = "127.0.43.1";
    o.configPort = -1;
    o.outDir = settings.path() / "printer";
    fs::create_directories(o.outDir);
    quorlin::vprinter::VirtualPrinter printer(o);
    std::string error;
    ASSERT_TRUE(printer.Start(error)) << error;
    ASSERT_EQ(printer.Control("fault reset 2"), "ok");
    WriteFile(settings.path() / "Printer.ini", "[Printer Set]\nPort Select=3\n[Printer Address]\nIP=127.0.43.1\n");

    const auto run = RunQuorlinctl(settings.path(), {"logo", "print"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string print = Hex("1B 40 1B 61 01 1D 54 1C 70 01 30 1B 40 00");
    printer.Stop();
    EXPECT_EQ(ReadFile(o.outDir / "raw-raw.bin"), print.substr(0, 2) + print);
}

TEST_F(LogoCommands, RefuseBadInputAndSendNothing)
{
    const struct {
        const char* args;
        const char* message; // part of what standard error says
    } cases[] = {
        {"nv define @16x8.bmp --kc1 31 --kc2 32", "kc1 must be >=32"},
        {"nv define @16x8.bmp --kc1 127 --kc2 32", "kc1 must be >=32"},
        {"nv define @16x8.bmp --kc1 288 --kc2 32", "kc1 must be >=32"},
        {"nv print --kc1 31 --kc2 32", "kc1 must be >=32"},
        {"nv print --kc1 127 --kc2 32", "kc1 must be >=32"},
        {"nv print --kc1 288 --kc2 32", "kc1 must be >=32"},
        {"nv print --kc1 65", "--kc1 N and --kc2 N"},
        {"nv define @640x832.bmp --kc1 32 --kc2 32", "The image is too large"},
        {"nv define @truncated.png --kc1 32 --kc2 32", "not a picture"},
        {"nv define @folder.png --kc1 32 --kc2 32", "folder.png"},
        {"raster @383x100.bmp --width 384", "Bitmap's width is lower"},
        {"raster @384x100.bmp --width 385", "--width 384, 512, 576 or 640"},
        {"raster @384x100.bmp", "--width 384, 512, 576 or 640"},
        {"raster @truncated.png --width 384", "Bitmap's width is lower"},
        {"raster @folder.png --width 384", "folder.png"},
        {"logo download @16x8.bmp @truncated.png", "truncated.png: not a picture"},
        {"logo download @folder.png", "folder.png"},
        {"logo download @huge.bmp", "huge.bmp: not a picture"},
        {"raster /dev/zero --width 384", "/dev/zero"},
        {"nv define /dev/zero --kc1 32 --kc2 32", "/dev/zero"},
        {"logo download @16x8.bmp @16x8.bmp @16x8.bmp @16x8.bmp @16x8.bmp @16x8.bmp @16x8.bmp", "one to six"},
        {"logo download", "one to six"},
        {"logo download @16x8.bmp --dither random", "--dither"},
        {"logo print --size 4", "--size"},
        {"logo clear @16x8.bmp", "no arguments"},
    };
    for (const auto& c : cases) {
        const CtlOutcome outcome = Run(c.args, OutFile());
        EXPECT_EQ(outcome.status, 2) << c.args;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.args << "\n" << outcome.err;
        EXPECT_FALSE(fs::exists(OutFile())) << c.args;
    }
}

// The older names send what the downloads send and refuse what they refuse.
TEST_F(LogoCommands, ImageLogoAndImageNvAreTheDownloadsUnderOlderNames)
{
    const std::string six = " @16x8.bmp @16x8.bmp @16x8.bmp @16x8.bmp @16x8.bmp @16x8.bmp";
    const struct {
        std::string alias;
        std::string download;
        int status;
    } cases[] = {
        {"image logo @16x8.bmp @800x200.bmp", "logo download @16x8.bmp @800x200.bmp", 0},
        {"image logo" + six, "logo download" + six, 0},
        {"image nv @600x800.bmp --kc1 32 --kc2 33", "nv define @600x800.bmp --kc1 32 --kc2 33", 0},
        {"image nv @16x8.bmp", "nv define @16x8.bmp --kc1 32 --kc2 32", 0},
        {"image logo @16x8.bmp @truncated.png", "logo download @16x8.bmp @truncated.png", 2},
        {"image logo" + six + " @16x8.bmp", "logo download" + six + " @16x8.bmp", 2},
        {"image nv @16x8.bmp --kc1 31 --kc2 32", "nv define @16x8.bmp --kc1 31 --kc2 32", 2},
        {"image nv @16x8.bmp --kc1 200 --kc2 32", "nv define @16x8.bmp --kc1 200 --kc2 32", 2},
        {"image nv @640x819.bmp --kc1 32 --kc2 32", "nv define @640x819.bmp --kc1 32 --kc2 32", 2},
    };
    const std::string aliasOut = (s_dir->path() / "alias.bin").string();
    for (const auto& c : cases) {
        const CtlOutcome alias = Run(c.alias, aliasOut);
        const CtlOutcome download = Run(c.download, OutFile());
        EXPECT_EQ(alias.status, c.status) << c.alias << "\n" << alias.err;
        EXPECT_EQ(download.status, c.status) << c.download << "\n" << download.err;
        EXPECT_EQ(fs::exists(aliasOut), c.status == 0) << c.alias;
        if (c.status == 0) {
            EXPECT_EQ(ReadFile(aliasOut), ReadFile(OutFile())) << c.alias;
        }
    }
    // --max-width still chooses the widest logo: 800 x 200 goes down to 400 x 100, 50 x 13 units.
    ASSERT_EQ(Run("image logo @800x200.bmp --max-width 400", OutFile()).status, 0);
    const std::string sent = ReadFile(OutFile());
    EXPECT_EQ(sent.substr(0, 7), Hex("1C 71 01 32 00 0D 00"));
    EXPECT_EQ(sent.size(), 7u + 50 * 13 * 8);
    EXPECT_EQ(Run("image nv @16x8.bmp --max-width 8", OutFile()).status, 2) << "a graphic keeps its own size";
}

// A download gives the printer time to store it before the command ends (and before anything
// sent next), under either name.
TEST_F(LogoCommands, ImageLogoWaitsForThePrinterToStoreTheDownload)
{
    const TempDir settings;
    quorlin::vprinter::Options o;
    o.address = "127.0.43.2";
    o.configPort = -1;
    quorlin::vprinter::VirtualPrinter printer(o);
    std::string error;
    ASSERT_TRUE(printer.Start(error)) << error;
    WriteFile(settings.path() / "Printer.ini", "[Printer Set]\nPort Select=3\n[Printer Address]\nIP=127.0.43.2\n");
    const std::string picture = (s_dir->path() / "16x8.bmp").string();
    for (const char* name : {"image logo", "logo download"}) {
        const auto started = std::chrono::steady_clock::now();
        const auto run = name[0] == 'i' ? RunQuorlinctl(settings.path(), {"image", "logo", picture})
                                        : RunQuorlinctl(settings.path(), {"logo", "download", picture});
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(run.status, 0) << name << "\n" << run.err;
        EXPECT_GE(took, std::chrono::milliseconds(900)) << name; // 200 ms before the close, 700 after
    }
}

TEST_F(LogoCommands, DitherChangesTheDotsOfPictureCommands)
{
    // A mid-grey picture: the design's reductions print it white, a dither half black.
    const auto grey = (s_dir->path() / "grey.bmp").string();
    WriteBmp(grey, 384, 16, [](int, int) { return Rgb{160, 160, 160}; });
    const auto blackBytes = [&](const std::string& args) {
        EXPECT_EQ(Run(args, OutFile()).status, 0) << args;
        const std::string sent = ReadFile(OutFile());
        return std::count_if(sent.begin() + 8, sent.end(), [](char c) { return c != 0; });
    };
    EXPECT_EQ(blackBytes("raster " + grey + " --width 384"), 0);
    EXPECT_GT(blackBytes("raster " + grey + " --width 384 --dither floyd-steinberg"), 48 * 16 / 2);
}

} // namespace
