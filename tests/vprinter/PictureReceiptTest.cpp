// The picture commands the tool builds, read back by the virtual printer: its receipt must show
// exactly the dots of the picture the bytes were made from.
#include "VprinterTestUtil.h"

#include "imaging/LogoCommands.h"
#include "imaging/TestPictures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorlin::vprinter::test {
namespace {

using namespace quorlin::imaging;

// A checked pattern in pure black and white, with a white right edge: every reduction keeps it.
bool PatternBlack(int x, int y)
{
    return x < 180 && (x / 10 + y / 10) % 2 == 0;
}

std::string WritePattern(const quorlin::test::TempDir& dir, int width, int height)
{
    return quorlin::test::WriteBmp(dir / "pattern.bmp", width, height, [](int x, int y) {
        return PatternBlack(x, y) ? quorlin::test::Rgb{0, 0, 0} : quorlin::test::Rgb{255, 255, 255};
    });
}

void FeedBlocks(Bench& bench, const std::vector<Block>& blocks)
{
    for (const Block& b : blocks)
        bench.interpreter.Feed(b);
}

// Every dot of the receipt: the pattern inside the box at (left, top) of width x height, white
// elsewhere.
void ExpectPatternAt(const Bitmap& receipt, int left, int top, int width, int height)
{
    int wrong = 0;
    for (int y = 0; y < receipt.height; ++y)
        for (int x = 0; x < receipt.width; ++x) {
            const bool inside = x >= left && x < left + width && y >= top && y < top + height;
            wrong += receipt.Get(x, y) != (inside && PatternBlack(x - left, y - top));
        }
    EXPECT_EQ(wrong, 0);
}

TEST(PictureReceipts, RasterPrintShowsThePicture)
{
    quorlin::test::TempDir dir;
    const Built raster = RasterPrint(WritePattern(dir, 384, 100), 384);
    ASSERT_TRUE(raster.ok());
    Bench bench;
    FeedBlocks(bench, raster.blocks);
    bench.Feed(Hex("1d 56 00"));
    ASSERT_EQ(bench.receipts.size(), 1u);
    EXPECT_EQ(bench.receipts[0].image.height, 100);
    ExpectPatternAt(bench.receipts[0].image, 0, 0, 384, 100);
}

TEST(PictureReceipts, OldLogoDownloadedAndPrintedShowsThePicture)
{
    quorlin::test::TempDir dir;
    const Built download = OldLogoDownload({WritePattern(dir, 200, 100)});
    ASSERT_TRUE(download.ok());
    const Built print = OldLogoPrint(LogoSize::Normal, true);
    Bench bench;
    FeedBlocks(bench, download.blocks);
    FeedBlocks(bench, print.blocks);
    bench.interpreter.EndOfData();
    ASSERT_EQ(bench.printer.Logos().size(), 1u);
    ASSERT_EQ(bench.receipts.size(), 1u);
    // Centred on 576 dots; the logo is 104 rows high, its last four white.
    ExpectPatternAt(bench.receipts[0].image, (576 - 200) / 2, 0, 200, 100);
}

TEST(PictureReceipts, NvGraphicDefinedAndPrintedShowsThePicture)
{
    quorlin::test::TempDir dir;
    const Built define = NvDefine(WritePattern(dir, 200, 100), 65, 66);
    ASSERT_TRUE(define.ok());
    Bench bench;
    FeedBlocks(bench, define.blocks);
    FeedBlocks(bench, NvPrint(65, 66, LogoSize::Normal, true).blocks);
    bench.interpreter.EndOfData();
    ASSERT_EQ(bench.receipts.size(), 1u);
    ExpectPatternAt(bench.receipts[0].image, (576 - 200) / 2, 0, 200, 100);
}

} // namespace
} // namespace quorlin::vprinter::test
