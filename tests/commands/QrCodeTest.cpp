// The GS ( k blocks of the two-dimensional code test, and the QR preview drawn by the plug-in,
// read back with zbarimg.
#include "CommandTestUtil.h"

#include "commands/CommandSettings.h"
#include "commands/EnCodeQrAbi.h"
#include "commands/QrCode.h"
#include "commands/QrPreview.h"
#include "console/CodePage.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <dlfcn.h>

namespace quorlin::commands::test {
namespace {

constexpr int kGbk = 936;

TEST(QrCode, OpeningValues)
{
    const BlockCase c{"Welcome pos test, 7%, 7, no cut",
                      PrintQrCode(kQrTextOpening, QrOptions{}, kGbk),
                      {"1B 40 0A 1D 28 6B 30 67 07", "1D 28 6B 30 69 48",
                       "1D 28 6B 30 80 11 00 57 65 6C 63 6F 6D 65 20 70 6F 73 20 74 65 73 74 00",
                       "1D 28 6B 30 81 1B 4A C8"}};
    ExpectBlocks(c);
}

TEST(QrCode, LevelScaleCutAndLength)
{
    const auto blocks = BlocksOf(PrintQrCode("x", {3, 16, true}, kGbk));
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(Spaced(blocks[0]), "1B 40 0A 1D 28 6B 30 67 10");
    EXPECT_EQ(Spaced(blocks[1]), "1D 28 6B 30 69 51");
    EXPECT_EQ(Spaced(blocks[3]), "1D 28 6B 30 81 1B 4A FA 1D 56 01");
    EXPECT_EQ(Spaced(BlocksOf(PrintQrCode("x", {2, 1, false}, kGbk))[1]), "1D 28 6B 30 69 50");

    const auto long300 = BlocksOf(PrintQrCode(std::string(300, 'a'), {}, kGbk));
    EXPECT_EQ(Spaced(long300[2].substr(0, 7)), "1D 28 6B 30 80 2D 01");
    EXPECT_EQ(long300[2].size(), 308u);

    // Chinese text goes out in the input code page.
    EXPECT_EQ(Spaced(BlocksOf(PrintQrCode("中文", {}, kGbk))[2]), "1D 28 6B 30 80 05 00 D6 D0 CE C4 00");
}

TEST(QrCode, Refusals)
{
    ExpectRefused(PrintQrCode("", {}, kGbk), "text", "The input data is empty!");
    ExpectRefused(PrintQrCode("x", {4, 7, false}, kGbk), "level");
    ExpectRefused(PrintQrCode("x", {0, 0, false}, kGbk), "scale");
    ExpectRefused(PrintQrCode("x", {0, 17, false}, kGbk), "scale");
}

// The largest symbol (version 40) of each level holds a text up to the capacity of the text's own
// mode, as libqrencode fills it: digits go three to ten bits, capitals two to eleven bits.
TEST(QrCode, CapacityFollowsTheTextsMode)
{
    const struct {
        char filler;
        std::size_t QrCapacity::*most;
        const char* words; // how the refusal counts
    } modes[] = {
        {'7', &QrCapacity::digits, "digits"},
        {'Q', &QrCapacity::alphanumeric, "characters of capitals"},
        {'q', &QrCapacity::bytes, "bytes"},
    };
    for (const auto& mode : modes)
        for (int level = 0; level < 4; ++level) {
            const QrErrorLevel& l = kQrErrorLevels[static_cast<std::size_t>(level)];
            const std::size_t most = l.capacity.*mode.most;
            SCOPED_TRACE(std::string(1, mode.filler) + " at " + std::string(l.text));
            const auto fits = BlocksOf(PrintQrCode(std::string(most, mode.filler), {level, 7, false}, kGbk));
            ASSERT_EQ(fits.size(), 4u);
            EXPECT_EQ(fits[2].size(), 7 + most + 1);
            const Built over = PrintQrCode(std::string(most + 1, mode.filler), {level, 7, false}, kGbk);
            ExpectRefused(over, "text");
            const std::string message = over.refusal().message();
            EXPECT_NE(message.find("level " + std::string(l.text) + " holds at most " + std::to_string(most) + " " +
                                   mode.words),
                      std::string::npos)
                << message;
        }
    // Digits with a few letters: libqrencode keeps the digits in numeric mode, so far more than
    // the byte capacity fits.
    EXPECT_TRUE(PrintQrCode("No." + std::string(5000, '1'), {}, kGbk).ok());
}

class QrPreviewTest : public ::testing::Test {
protected:
    quorlin::test::TempDir dir;
    quorlin::test::ScopedEnv config{"QUORLIN_CONFIG_DIR", (dir / "config").string()};
    quorlin::test::ScopedEnv cache{"QUORLIN_CACHE_DIR", (dir / "cache").string()};

    // The bytes zbarimg reads from the picture, exactly as they are in the symbol.
    static std::string Decode(const std::filesystem::path& picture)
    {
        const auto run = quorlin::test::RunProgram({"zbarimg", "-q", "--raw", "-Sbinary", picture.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }
    void SetUp() override
    {
        if (quorlin::test::RunProgram({"zbarimg", "--version"}).status != 0)
            GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    }
};

TEST_F(QrPreviewTest, PictureDecodesToTheTextForAsciiAndChinese)
{
    const QrPreview preview(std::filesystem::path(QUORLIN_PLUGIN_BUILD_DIR) / kQrLibrary);
    for (const char* text : {"Welcome pos test", "欢迎光临，请稍候 No.0042"}) {
        SCOPED_TRACE(text);
        const QrPreview::Result made = preview.make(text, kGbk, "30%", "3");
        ASSERT_EQ(made.outcome, QrPreview::Outcome::Made);
        EXPECT_EQ(made.bitmap, dir / "cache" / kQrBitmapName);
        // The symbol holds the printer's bytes (GBK), which read back as the typed text.
        const std::string decoded = Decode(made.bitmap);
        EXPECT_EQ(Spaced(decoded), Spaced(EncodeCodePage(kGbk, text).value()));
        EXPECT_EQ(quorlin::test::ReadFile(dir / "cache" / kQrTextName), EncodeCodePage(kGbk, text).value() + '\0');
    }
    // The list texts went to Printer.ini before the library drew.
    const QrPreviewKeys keys = LoadQrPreviewKeys();
    EXPECT_EQ(keys.level, "30%");
    EXPECT_EQ(keys.scale, "3");
}

TEST_F(QrPreviewTest, ScaleFromThePrinterIniSetsTheModuleSize)
{
    const QrPreview preview(std::filesystem::path(QUORLIN_PLUGIN_BUILD_DIR) / kQrLibrary);
    const auto side = [&](const char* scale) {
        const auto made = preview.make("12345", kGbk, "7%", scale);
        const std::string bmp = quorlin::test::ReadFile(made.bitmap);
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        return static_cast<unsigned char>(bmp[18]) | static_cast<unsigned char>(bmp[19]) << 8;
    };
    // Version 1 (21 modules) and a quiet zone of 4 on each side: 29 modules.
    EXPECT_EQ(side("1"), 29);
    EXPECT_EQ(side("16"), 29 * 16);
    EXPECT_EQ(side("junk"), 29 * 2); // the library's default
    EXPECT_EQ(Decode(dir / "cache" / kQrBitmapName), "12345");
}

TEST_F(QrPreviewTest, LibraryReadsTempTxtWhenGivenNoText)
{
    void* library = ::dlopen((std::filesystem::path(QUORLIN_PLUGIN_BUILD_DIR) / kQrLibrary).c_str(), RTLD_NOW);
    ASSERT_NE(library, nullptr);
    const auto setFile = reinterpret_cast<SetQrConFileFn>(::dlsym(library, "SetQrConFile"));
    const auto encode = reinterpret_cast<EnQrTextFn>(::dlsym(library, "EnQrText"));
    ASSERT_TRUE(setFile && encode);
    EXPECT_EQ(setFile(nullptr), 1);
    EXPECT_EQ(setFile((dir / "config" / "Printer.ini").c_str()), 0);
    EXPECT_EQ(encode(nullptr, ""), nullptr); // no temp.txt yet
    quorlin::test::WriteFile(dir / "cache" / kQrTextName, std::string("from the file\0ignored", 21));
    const char* made = encode(nullptr, "");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(made), (dir / "cache" / kQrBitmapName).string());
    EXPECT_EQ(encode("", ""), nullptr); // nothing to draw
    ::dlclose(library);
    EXPECT_EQ(Decode(dir / "cache" / kQrBitmapName), "from the file");
}

TEST_F(QrPreviewTest, MissingLibraryMeansNoPreviewOnly)
{
    const QrPreview preview(dir / "nowhere" / kQrLibrary);
    const QrPreview::Result result = preview.make("text", kGbk, "15%", "5");
    EXPECT_EQ(result.outcome, QrPreview::Outcome::NoLibrary);
    EXPECT_TRUE(result.bitmap.empty());
    EXPECT_EQ(result.keys.level, "15%");
    // Sending does not depend on the library.
    EXPECT_TRUE(PrintQrCode("text", {1, 5, false}, kGbk).ok());
}

TEST_F(QrPreviewTest, LongTextsOfTheKeysAreCut)
{
    const QrPreview preview(std::filesystem::path(QUORLIN_PLUGIN_BUILD_DIR) / kQrLibrary);
    const QrPreview::Result made = preview.make("x", kGbk, "100%%", "12345678901234567");
    EXPECT_EQ(made.keys.level, "100%");
    EXPECT_EQ(made.keys.scale, "123456789012345");
    EXPECT_EQ(made.outcome, QrPreview::Outcome::Made); // unknown texts: the library's defaults
}

} // namespace
} // namespace quorlin::commands::test
