// The blocks of the logo, NV graphics, raster and multiple-logo commands, and their refusals.
#include "imaging/LogoCommands.h"

#include "imaging/MonoBitmap.h"

#include "TestPictures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace quorlin::imaging;
using namespace quorlin::test;
using Bytes = std::vector<std::uint8_t>;

const Bytes kFeed{0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x00};
const Bytes kCut{0x1D, 0x56, 0x01, 0x00, 0x0A, 0x0A, 0x00};

Bytes Head(const Block& block, std::size_t n)
{
    return Bytes(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(std::min(n, block.size())));
}

TEST(LogoCommands, OldLogoPrintFeedsAndCutsOnRequest)
{
    const Built withCut = OldLogoPrint(LogoSize::DoubleHeight, true);
    ASSERT_TRUE(withCut.ok());
    ASSERT_EQ(withCut.blocks.size(), 3u);
    EXPECT_EQ(withCut.blocks[0],
              (Bytes{0x1B, 0x40, 0x1B, 0x61, 0x01, 0x1D, 0x54, 0x1C, 0x70, 0x01, 0x32, 0x1B, 0x40, 0x00}));
    EXPECT_EQ(withCut.blocks[1], kFeed);
    EXPECT_EQ(withCut.blocks[2], kCut);
    const Built withoutCut = OldLogoPrint(LogoSize::Normal, false);
    ASSERT_EQ(withoutCut.blocks.size(), 2u);
    EXPECT_EQ(withoutCut.blocks[0][10], 0x30);
    EXPECT_EQ(OldLogoClear(), (Bytes{0x1C, 0x71, 0x01, 0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(LogoCommands, OldLogoDownloadScalesToTheLogoWidth)
{
    TempDir dir;
    const Built built = OldLogoDownload({WriteBmp(dir / "wide.bmp", 800, 200, Black)});
    ASSERT_TRUE(built.ok());
    ASSERT_EQ(built.blocks.size(), 1u);
    // 576 x 144: 72 units of 8 dots across, 18 down.
    EXPECT_EQ(Head(built.blocks[0], 7), (Bytes{0x1C, 0x71, 0x01, 72, 0, 18, 0}));
    EXPECT_EQ(built.blocks[0].size(), 7u + 72 * 18 * 8);

    EXPECT_EQ(OldLogoDownload({}).refusal, "Please open the bitmap!");
    WriteBytes(dir / "notes.txt", {'h', 'i'});
    const Built none = OldLogoDownload({(dir / "notes.txt").string()});
    EXPECT_EQ(none.refusal, "Load Bitmap Fail!");
    EXPECT_TRUE(none.blocks.empty());
}

TEST(LogoCommands, KeyCodesAreCheckedToDefineAndPrintButNotToDelete)
{
    TempDir dir;
    const auto logo = WriteBmp(dir / "logo.bmp", 16, 16, Black);
    for (const int kc1 : {31, 127, 288}) {
        EXPECT_EQ(NvDefine(logo, kc1, 32).refusal, "kc1 must be >=32，and <127") << kc1;
        EXPECT_EQ(NvPrint(kc1, 32, LogoSize::Normal, true).refusal, "kc1 must be >=32，and <127") << kc1;
    }
    for (const int kc1 : {32, 126}) {
        EXPECT_TRUE(NvDefine(logo, kc1, 300).ok()) << kc1;
        EXPECT_TRUE(NvPrint(kc1, 300, LogoSize::Normal, true).ok()) << kc1;
    }
    EXPECT_EQ(NvDelete(31, 32), (Bytes{0x1D, 0x28, 0x4C, 0x04, 0x00, 0x30, 0x42, 0x1F, 0x20}));
    EXPECT_EQ(NvDelete(127, 32)[7], 0x7F);
    EXPECT_EQ(NvDelete(288, 32)[7], 0x20);
    EXPECT_EQ(NvDeleteAll(), (Bytes{0x1D, 0x28, 0x4C, 0x05, 0x00, 0x30, 0x41, 0x43, 0x4C, 0x52}));
}

TEST(LogoCommands, NvPrintCarriesTheMagnifications)
{
    const Built built = NvPrint(65, 66, LogoSize::DoubleBoth, false);
    ASSERT_EQ(built.blocks.size(), 2u);
    EXPECT_EQ(built.blocks[0], (Bytes{0x1B, 0x40, 0x1B, 0x61, 0x01, 0x1D, 0x54, 0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30,
                                      0x45, 0x41, 0x42, 0x02, 0x02}));
    const std::pair<LogoSize, Bytes> sizes[] = {
        {LogoSize::Normal, {1, 1}}, {LogoSize::DoubleWidth, {2, 1}}, {LogoSize::DoubleHeight, {1, 2}}};
    for (const auto& [size, xy] : sizes) {
        const Block print = NvPrint(65, 66, size, true).blocks[0];
        EXPECT_EQ(Bytes(print.end() - 2, print.end()), xy);
    }
}

TEST(LogoCommands, NvDefinitionsStopShortOf64KiB)
{
    TempDir dir;
    const Built fits = NvDefine(WriteBmp(dir / "a.bmp", 600, 800, Black), 65, 66);
    ASSERT_TRUE(fits.ok());
    EXPECT_EQ(fits.blocks[0].size(), 60016u); // 16 + 75 x 800
    EXPECT_EQ(NvDefine(WriteBmp(dir / "b.bmp", 640, 832, Black), 65, 66).refusal,
              "The image is too large, Unable to download");
    EXPECT_EQ(NvDefine("", 65, 66).refusal, "Please open the bitmap!");
    EXPECT_EQ(NvDefine((dir / "missing.bmp").string(), 65, 66).refusal, "Load Bitmap Fail!");
}

TEST(LogoCommands, RasterPrintsAtTheFullWidth)
{
    TempDir dir;
    const Built built = RasterPrint(WriteBmp(dir / "a.bmp", 384, 100, Black), 384);
    ASSERT_TRUE(built.ok());
    ASSERT_EQ(built.blocks[0].size(), 4808u);
    EXPECT_EQ(Head(built.blocks[0], 8), (Bytes{0x1D, 0x76, 0x30, 0x00, 0x30, 0x00, 0x64, 0x00}));
    EXPECT_EQ(RasterPrint(WriteBmp(dir / "b.bmp", 383, 100, Black), 384).refusal,
              "Bitmap's width is lower than Printer`s PrintWidth!");
    const Built wide = RasterPrint(WriteBmp(dir / "c.bmp", 1000, 10, Black), 576);
    ASSERT_TRUE(wide.ok());
    EXPECT_EQ(Head(wide.blocks[0], 8), (Bytes{0x1D, 0x76, 0x30, 0x00, 125, 0, 10, 0}));
    // 385 dots: 49 bytes a row, the last holding one dot in bit 7.
    const Built odd = RasterPrint(WriteBmp(dir / "d.bmp", 385, 2, Black), 384);
    ASSERT_EQ(odd.blocks[0].size(), 8u + 49 * 2);
    EXPECT_EQ(odd.blocks[0][8 + 48], 0x80);
    EXPECT_EQ(odd.blocks[0][8 + 47], 0xFF);
}

TEST(LogoCommands, RasterRefusalsComeInTheirOrder)
{
    TempDir dir;
    EXPECT_EQ(RasterPrint("", 0).refusal, "Please Select Printer's PrintWidth!");
    EXPECT_EQ(RasterPrint("", 384).refusal, "Please open the bitmap!");
    WriteBytes(dir / "notes.txt", {'h', 'i'});
    EXPECT_EQ(RasterPrint((dir / "notes.txt").string(), 384).refusal,
              "Bitmap's width is lower than Printer`s PrintWidth!");
}

TEST(LogoCommands, RasterColourThreshold)
{
    // Grey 121, grey 122, pure blue, pure red, then black.
    TempDir dir;
    const Rgb dots[] = {{121, 121, 121}, {122, 122, 122}, {0, 0, 255}, {255, 0, 0}, {0, 0, 0}};
    const auto path = WriteBmp(dir / "t.bmp", 8, 1, [&](int x, int) { return x < 4 ? dots[x] : dots[4]; });
    const auto picture = LoadRaster(path);
    ASSERT_TRUE(picture);
    // black, white, white, black, then four black dots.
    EXPECT_EQ(picture->rows, (Bytes{0b10011111}));
}

TEST(LogoCommands, MultipleLogosSkipEmptySlots)
{
    TempDir dir;
    const auto two = WriteBmp(dir / "two.bmp", 16, 8, Black);
    const auto five = WriteBmp(dir / "five.bmp", 8, 8, Black);
    const Built built = MultiLogoDownload({"", "  " + two + " ", "", "", five, ""});
    ASSERT_TRUE(built.ok());
    Bytes expected{0x1C, 0x71, 0x02, 2, 0, 1, 0};
    expected.insert(expected.end(), 16, 0xFF);
    expected.insert(expected.end(), {1, 0, 1, 0});
    expected.insert(expected.end(), 8, 0xFF);
    EXPECT_EQ(built.blocks[0], expected);
    EXPECT_EQ(MultiLogoDownload({"", " ", "", "", "", ""}).refusal, "Please select a picture!");

    const auto full = WriteBmp(dir / "full.bmp", 576, 200, Black);
    const Built six = MultiLogoDownload(std::vector<std::string>(6, full));
    ASSERT_EQ(six.blocks.size(), 1u);
    EXPECT_EQ(six.blocks[0].size(), 86427u); // 3 + 6 x (4 + 72 x 25 x 8)
    EXPECT_EQ(six.blocks[0][2], 6);
}

TEST(Dither, NamesRoundTrip)
{
    for (const Dither d : {Dither::Off, Dither::FloydSteinberg, Dither::Atkinson, Dither::Ordered})
        EXPECT_EQ(DitherFromName(DitherName(d)), d);
    EXPECT_EQ(DitherName(Dither::Off), "adaptive");
    EXPECT_FALSE(DitherFromName("random"));
}

// Share of black dots after dithering a uniform grey picture.
double BlackShare(Dither dither, std::uint8_t level)
{
    GreyImage grey{64, 64, {}};
    grey.dots.resize(64 * 64);
    std::fill(grey.dots.begin(), grey.dots.end(), level);
    ApplyDither(grey, dither);
    EXPECT_TRUE(std::all_of(grey.dots.begin(), grey.dots.end(), [](std::uint8_t v) { return v == 0 || v == 255; }));
    return static_cast<double>(std::count(grey.dots.begin(), grey.dots.end(), 0)) / grey.dots.size();
}

TEST(Dither, KeepsTheGreyLevelAsAShareOfBlackDots)
{
    for (const Dither d : {Dither::FloydSteinberg, Dither::Ordered}) {
        EXPECT_EQ(BlackShare(d, 0), 1.0);
        EXPECT_EQ(BlackShare(d, 255), 0.0);
        EXPECT_NEAR(BlackShare(d, 64), 0.75, 0.02);
        EXPECT_NEAR(BlackShare(d, 191), 0.25, 0.02);
    }
    // Atkinson passes on only three quarters of the error: light greys wash out to white.
    EXPECT_NEAR(BlackShare(Dither::Atkinson, 128), 0.5, 0.05);
    EXPECT_EQ(BlackShare(Dither::Atkinson, 230), 0.0);
}

TEST(Dither, WhatIsSentIsWhatThePreviewShows)
{
    TempDir dir;
    const auto photo = WriteBmp(dir / "ramp.bmp", 40, 24, [](int x, int y) {
        const auto v = static_cast<std::uint8_t>(x * 6 + y);
        return Rgb{v, v, v};
    });
    for (const Dither d : {Dither::Off, Dither::FloydSteinberg, Dither::Atkinson, Dither::Ordered}) {
        quorlin::MonoBitmap preview;
        ASSERT_GT(preview.load(photo, quorlin::MonoBitmap::Layout::Row, 0, d), 0);
        const Built nv = NvDefine(photo, 65, 66, d);
        ASSERT_TRUE(nv.ok());
        EXPECT_EQ(Bytes(nv.blocks[0].begin() + 16, nv.blocks[0].end()), preview.data) << DitherName(d);

        const auto raster = LoadRaster(photo, d);
        ASSERT_TRUE(raster);
        const Built sent = RasterPrint(photo, 40, d);
        ASSERT_TRUE(sent.ok());
        EXPECT_EQ(sent.blocks[0], RasterBlock(*raster)) << DitherName(d);
        EXPECT_EQ(raster->rows.size(), 5u * 24);
    }
}

} // namespace
