// Picture files to packed printer dots: scaling, grey levels, layouts and the failure results.
#include "imaging/MonoBitmap.h"

#include "TestPictures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using quorlin::MonoBitmap;
using quorlin::imaging::GreyImage;
using quorlin::imaging::GreyLevels;
using quorlin::imaging::Image;
using namespace quorlin::test;

TEST(MonoBitmap, ScalesWideWithTruncatedHeight)
{
    TempDir dir;
    MonoBitmap bitmap;
    const auto path = WriteBmp(dir / "wide.bmp", 600, 300, Black);
    EXPECT_EQ(bitmap.load(path, MonoBitmap::Layout::Column, 576), 20736);
    EXPECT_EQ(bitmap.width, 576);
    EXPECT_EQ(bitmap.height, 288);
    EXPECT_EQ(bitmap.size, 20736);
    EXPECT_EQ(bitmap.data.size(), 20736u);
}

TEST(MonoBitmap, NarrowPictureIsNotEnlargedAndPaddingStaysWhite)
{
    TempDir dir;
    MonoBitmap bitmap;
    const auto path = WriteBmp(dir / "narrow.bmp", 100, 20, Black);
    ASSERT_EQ(bitmap.load(path, MonoBitmap::Layout::Column, 576), 104 * 24 / 8);
    EXPECT_EQ(bitmap.width, 100);
    EXPECT_EQ(bitmap.height, 20);
    // Three bytes a column: rows 0..19 black, 20..23 white; columns 100..103 white.
    for (int x = 0; x < 104; ++x) {
        const std::vector<std::uint8_t> column(bitmap.data.begin() + x * 3, bitmap.data.begin() + x * 3 + 3);
        const std::vector<std::uint8_t> expected =
            x < 100 ? std::vector<std::uint8_t>{0xFF, 0xFF, 0xF0} : std::vector<std::uint8_t>{0, 0, 0};
        ASSERT_EQ(column, expected) << "column " << x;
    }
}

TEST(MonoBitmap, Layouts)
{
    TempDir dir;
    // Column layout, height 10: two bands a column, rows 10..15 white.
    MonoBitmap column;
    ASSERT_EQ(column.load(WriteBmp(dir / "c.bmp", 3, 10, Black), MonoBitmap::Layout::Column, 0), 8 * 16 / 8);
    EXPECT_EQ(column.data,
              (std::vector<std::uint8_t>{0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Row layout, 10 x 3: two bytes a row, dots 10..15 white, then H8 - height empty rows.
    MonoBitmap row;
    ASSERT_EQ(row.load(WriteBmp(dir / "r.bmp", 10, 3, Black), MonoBitmap::Layout::Row, 0), 16 * 8 / 8);
    EXPECT_EQ(row.data, (std::vector<std::uint8_t>{0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The most significant bit is the top dot of a column and the left dot of a row.
    const auto corner = [](int x, int y) { return (x == 0 && y == 0) ? Rgb{0, 0, 0} : Rgb{255, 255, 255}; };
    MonoBitmap dot;
    ASSERT_GT(dot.load(WriteBmp(dir / "d.bmp", 9, 9, corner), MonoBitmap::Layout::Row, 0), 0);
    EXPECT_EQ(dot.data[0], 0x80);
    EXPECT_EQ(std::count(dot.data.begin(), dot.data.end(), 0), static_cast<long>(dot.data.size()) - 1);
}

TEST(MonoBitmap, BothLayoutsHoldEveryDotOfAScatteredPicture)
{
    // Sides that are not multiples of 8 and a pattern without repeats inside a byte, so that a dot
    // packed into the wrong bit, byte, band or column shows.
    const int w = 21, h = 19;
    const auto black = [](int x, int y) { return (x * 7 + y * 13 + x * y) % 5 < 2; };
    TempDir dir;
    const auto path = WriteBmp(dir / "scatter.bmp", w, h, [&](int x, int y) {
        return black(x, y) ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    });
    MonoBitmap rows, columns;
    ASSERT_EQ(rows.load(path, MonoBitmap::Layout::Row, 0), 24 * 24 / 8);
    ASSERT_EQ(columns.load(path, MonoBitmap::Layout::Column, 0), 24 * 24 / 8);
    const auto bit = [](const MonoBitmap& b, std::size_t byte, int index) { return (b.data[byte] >> (7 - index)) & 1; };
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const int expected = x < w && y < h && black(x, y);
            ASSERT_EQ(bit(rows, y * 3 + x / 8, x % 8), expected) << x << "," << y;
            ASSERT_EQ(bit(columns, x * 3 + y / 8, y % 8), expected) << x << "," << y;
        }
}

TEST(MonoBitmap, ScalingSamplesRowsCountedFromTheBottom)
{
    // 7 x 5 to width 3: height 5 * 3 / 7 = 2; columns 0, 2, 4 (ratio 7/3); rows from the bottom
    // 0 and 2 (ratio 5/2), which are picture rows 4 and 2. Grey dots keep their value.
    Image picture;
    ASSERT_TRUE(picture.allocate(7, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            std::fill_n(picture.row(y) + x * 4, 3, static_cast<std::uint8_t>(y * 10 + x));
    const GreyImage scaled = GreyLevels(picture, 3);
    ASSERT_EQ(scaled.width, 3);
    ASSERT_EQ(scaled.height, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(scaled.dots.begin(), scaled.dots.end()),
              (std::vector<std::uint8_t>{20, 22, 24, 40, 42, 44}));
    // Not wider: the picture keeps its size.
    for (const int maxWidth : {0, 7, 8}) {
        const GreyImage same = GreyLevels(picture, maxWidth);
        EXPECT_EQ(same.width, 7) << maxWidth;
        EXPECT_EQ(same.height, 5) << maxWidth;
        EXPECT_EQ(same.dots[7], 10) << maxWidth;
    }
}

TEST(MonoBitmap, FlatPicturesKeepToTheMaximumWidthWithOneRow)
{
    // Heights that would round down to no row at all: 600 x 1 and 100 000 x 2 at 576 dots.
    TempDir dir;
    for (const auto& [w, h] : {std::pair{600, 1}, std::pair{100000, 2}, std::pair{1153, 2}}) {
        MonoBitmap bitmap;
        ASSERT_EQ(bitmap.load(WriteBmp(dir / "flat.bmp", w, h, Black), MonoBitmap::Layout::Column, 576), 576) << w;
        EXPECT_EQ(bitmap.width, 576) << w;
        EXPECT_EQ(bitmap.height, 1) << w;
        EXPECT_EQ(std::count(bitmap.data.begin(), bitmap.data.end(), 0x80), 576) << w;
    }
}

TEST(MonoBitmap, GreyLevelsLayTransparentDotsOverWhite)
{
    Image picture;
    ASSERT_TRUE(picture.allocate(6, 1));
    const std::uint8_t dots[6][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                     {0, 0, 0, 0},     {0, 0, 0, 128},   {255, 255, 255, 255}};
    for (int i = 0; i < 6; ++i)
        std::copy_n(dots[i], 4, picture.row(0) + i * 4);
    const auto grey = GreyLevels(picture).dots;
    EXPECT_EQ(std::vector<std::uint8_t>(grey.begin(), grey.end()),
              (std::vector<std::uint8_t>{76, 149, 29, 255, 127, 255}));
}

TEST(MonoBitmap, TransparentLogoPrintsNothing)
{
    Image picture;
    ASSERT_TRUE(picture.allocate(40, 40));
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
        picture.rgba[i + 3] = 0; // black colour, fully transparent
    MonoBitmap bitmap;
    ASSERT_GT(bitmap.load(picture, MonoBitmap::Layout::Row, 0), 0);
    EXPECT_EQ(std::count(bitmap.data.begin(), bitmap.data.end(), 0), static_cast<long>(bitmap.data.size()));
}

TEST(MonoBitmap, UnreadableFilesGiveMinusOneAndStayEmpty)
{
    TempDir dir;
    WriteBytes(dir / "noise.png", {0x12, 0x34, 0x56, 0x78, 0x9A});
    MonoBitmap bitmap;
    ASSERT_GT(bitmap.load(WriteBmp(dir / "ok.bmp", 8, 8, Black), MonoBitmap::Layout::Row, 0), 0);
    for (const std::string& path :
         {(dir / "missing.bmp").string(), (dir / "noise.png").string(), dir.path().string()}) {
        EXPECT_EQ(bitmap.load(path, MonoBitmap::Layout::Row, 0), -1) << path;
        EXPECT_TRUE(bitmap.data.empty());
        EXPECT_EQ(bitmap.size, 0);
        EXPECT_EQ(bitmap.width, 0);
    }
}

} // namespace
