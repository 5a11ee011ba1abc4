// Where things print: the print position in standard mode (ESC $, ESC \, HT with ESC D, GS L,
// GS W, ESC a) and page mode (ESC L, ESC W, ESC T, GS $, GS \, FF, ESC FF, CAN, ESC S), checked
// on the drawn receipt.
#include "VprinterTestUtil.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorlin::vprinter::test {
namespace {

using nlohmann::json;

// A solid 12 x 24 cell: a blank in reverse print, so its first dark column is where it was placed.
const std::string kMark = Hex("1d 42 01") + " " + Hex("1d 42 00");

std::string Le16(int v)
{
    return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}

struct Box {
    int left = -1, top = -1, right = -1, bottom = -1; // inclusive; -1 when nothing is dark
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "[" << b.left << ".." << b.right << "] x [" << b.top << ".." << b.bottom << "]";
}

// The dark dots of rows [y0, y1) of a picture.
Box DarkBox(const Bitmap& b, int y0 = 0, int y1 = -1)
{
    Box box;
    for (int y = y0; y < (y1 < 0 ? b.height : std::min(y1, b.height)); ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.Get(x, y)) {
                box.left = box.left < 0 ? x : std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = box.top < 0 ? y : box.top;
                box.bottom = y;
            }
    return box;
}

// The receipt of a stream ended by a cut.
Bitmap Receipt(const std::string& stream, int paper = 576)
{
    Bench bench(paper);
    bench.Feed(stream + Hex("1d 56 00"));
    EXPECT_EQ(bench.receipts.size(), 1u) << stream.size();
    return bench.receipts.empty() ? Bitmap() : bench.receipts[0].image;
}

struct PositionCase {
    const char* name;
    std::string stream; // one line ending in kMark, before its LF
    int left;           // the mark's first dark column
};

void PrintTo(const PositionCase& c, std::ostream* os)
{
    *os << c.name;
}

class StandardPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(StandardPosition, PutsTheMarkWhereThePrinterDoes)
{
    const Bitmap receipt = Receipt(GetParam().stream + kMark + "\n");
    EXPECT_EQ(DarkBox(receipt).left, GetParam().left);
    EXPECT_EQ(DarkBox(receipt).bottom, 23) << "everything on the first line";
}

const std::string ESC_DOLLAR = Hex("1b 24"), ESC_BACKSLASH = Hex("1b 5c");

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardPosition,
    ::testing::Values(
        PositionCase{"absolute", ESC_DOLLAR + Le16(100), 100},
        PositionCase{"relative_right", ESC_BACKSLASH + Le16(64), 64},
        PositionCase{"relative_left", ESC_DOLLAR + Le16(200) + ESC_BACKSLASH + Le16(-50), 150},
        PositionCase{"relative_past_the_right_edge_ignored", ESC_DOLLAR + Le16(40) + ESC_BACKSLASH + Le16(600), 40},
        PositionCase{"relative_past_the_left_edge_ignored", ESC_DOLLAR + Le16(300) + ESC_BACKSLASH + Le16(-301), 300},
        PositionCase{"absolute_past_the_area_ignored", ESC_DOLLAR + Le16(576), 0},
        PositionCase{"from_the_left_margin", Hex("1d 4c 28 00") + ESC_DOLLAR + Le16(10), 50},
        PositionCase{"centred", Hex("1b 61 01"), (576 - 12) / 2},
        PositionCase{"centred_with_the_moved_room", Hex("1b 61 01") + ESC_BACKSLASH + Le16(100), (576 - 112) / 2 + 100},
        PositionCase{"right_aligned", Hex("1b 61 02"), 576 - 12},
        PositionCase{"right_aligned_in_a_narrow_area", Hex("1d 4c 64 00 1d 57 c8 00 1b 61 32"), 100 + 200 - 12},
        PositionCase{"default_tab", Hex("09"), 96}, PositionCase{"tab_stops", Hex("1b 44 02 05 00 09 09"), 60},
        PositionCase{"tab_stops_in_double_width", Hex("1b 21 20 1b 44 02 00 1b 21 00 09"), 48},
        // 08 is not above 10: the list ends and the 09 after it is a tab.
        PositionCase{"tab_list_ended_by_a_smaller_value", Hex("1b 44 10 09"), 192},
        PositionCase{"no_further_tab_stop", Hex("1b 44 01 00") + ESC_DOLLAR + Le16(30) + Hex("09"), 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StandardPosition, DoubleByteCellIsTwoCharactersWide)
{
    // A GBK blank in reverse print fills 24 dots; the mark after it starts there.
    const Bitmap receipt = Receipt(Hex("1d 42 01 a1 a1 1d 42 00") + ESC_BACKSLASH + Le16(6) + kMark + "\n");
    EXPECT_EQ(DarkBox(receipt, 0, 24).right, 24 + 6 + 11);
    for (int x = 24; x < 30; ++x)
        EXPECT_FALSE(receipt.Get(x, 10)) << x;
}

TEST(StandardPosition, MarginAndAreaChangesWaitForTheNextLine)
{
    const Bitmap receipt = Receipt(kMark + Hex("1d 4c 64 00 1b 61 02") + kMark + "\n" + kMark + "\n");
    EXPECT_EQ(DarkBox(receipt, 0, 30), (Box{0, 0, 23, 23})) << "both marks where the line began";
    EXPECT_EQ(DarkBox(receipt, 30, 60).left, 576 - 12) << "the next line right-aligned";
}

TEST(StandardPosition, TabPastTheAreaWrapsTheNextCharacter)
{
    const Bitmap receipt = Receipt(Hex("1b 44 3c 00") + kMark + Hex("09") + kMark + "\n");
    EXPECT_EQ(DarkBox(receipt, 0, 30), (Box{0, 0, 11, 23}));
    EXPECT_EQ(DarkBox(receipt, 30, 60), (Box{0, 30, 11, 53}));
}

// A page of `width` x `height` dots in direction `direction` holding `content`, printed by FF.
std::string Page(int width, int height, int direction, const std::string& content)
{
    return Hex("1b 4c 1b 57 00 00 00 00") + Le16(width) + Le16(height) + Hex("1b 54") +
           std::string(1, static_cast<char>(direction)) + content + Hex("0c");
}

TEST(PageMode, AllFourDirectionsStartAtTheirCorner)
{
    // Two marks: the second sits after the first along the direction's line.
    const Box expected[] = {
        {0, 0, 23, 23},       // left to right from the top left
        {0, 176, 23, 199},    // bottom to top from the bottom left
        {552, 176, 575, 199}, // right to left from the bottom right
        {552, 0, 575, 23},    // top to bottom from the top right
    };
    for (int direction = 0; direction < 4; ++direction) {
        const Bitmap page = Receipt(Page(576, 200, direction, kMark + kMark));
        ASSERT_EQ(page.height, 200) << direction;
        EXPECT_EQ(DarkBox(page), expected[direction]) << direction;
    }
}

TEST(PageMode, TextIsTurnedWithTheDirection)
{
    // An "L": its foot runs along the line; turned with the page it lies on another side.
    const Bitmap up = Receipt(Page(576, 200, 0, "L"));
    const Bitmap turned = Receipt(Page(200, 576, 1, "L"));
    const Box a = DarkBox(up), b = DarkBox(turned);
    ASSERT_GE(a.left, 0);
    ASSERT_GE(b.left, 0);
    EXPECT_EQ(a.right - a.left, b.bottom - b.top);
    EXPECT_EQ(a.bottom - a.top, b.right - b.left);
    // Left to right the foot is the bottom row; bottom to top it is the right-hand column.
    EXPECT_TRUE(up.Get(a.right, a.bottom));
    EXPECT_TRUE(turned.Get(b.right, b.top));
    EXPECT_FALSE(turned.Get(b.left, b.top));
}

TEST(PageMode, PositionCommandsWithinTheArea)
{
    const std::string v = Hex("1d 24"), dv = Hex("1d 5c");
    struct Case {
        std::string content;
        Box mark;
    } cases[] = {
        {v + Le16(100) + ESC_DOLLAR + Le16(50) + kMark, {50, 76, 61, 99}},
        {v + Le16(100) + dv + Le16(-30) + ESC_BACKSLASH + Le16(30) + kMark, {30, 46, 41, 69}},
        {v + Le16(300) + kMark, {0, 0, 11, 23}},          // past the area's depth: ignored
        {ESC_DOLLAR + Le16(570) + kMark, {0, 0, 11, 23}}, // past its width: ignored
        {Hex("0a") + kMark, {0, 30, 11, 53}},             // LF: the next line
        {Hex("1b 4a 10") + kMark, {0, 16, 11, 39}},       // ESC J: a feed of 16 dots
        {Hex("1b 44 05 00 09") + kMark, {60, 0, 71, 23}}, // HT to a tab stop
    };
    for (const auto& c : cases)
        EXPECT_EQ(DarkBox(Receipt(Page(300, 120, 0, c.content))), c.mark) << HexBytes(AsBytes(c.content));
    // 30 marks of 12 dots in a line of 300: 25 fit, the rest go to the next line.
    std::string marks;
    for (int i = 0; i < 30; ++i)
        marks += kMark;
    const Bitmap page = Receipt(Page(300, 120, 0, marks));
    EXPECT_EQ(DarkBox(page, 0, 24), (Box{0, 0, 299, 23}));
    EXPECT_EQ(DarkBox(page, 24, 120), (Box{0, 30, 59, 53}));
}

TEST(PageMode, AreaLargerThanThePaperIsCutToIt)
{
    Bench bench;
    bench.Feed(Hex("1b 4c 1b 57 10 00 00 00 00 10 00 20") + ESC_DOLLAR + Le16(548) + kMark + Hex("0c 1d 56 00"));
    const auto area = bench.EventsNamed("ESC W");
    ASSERT_EQ(area.size(), 1u);
    EXPECT_EQ(area[0]["cut"], (json{{"width", 560}, {"height", Page::kMaxHeight}}));
    ASSERT_EQ(bench.receipts.size(), 1u);
    EXPECT_EQ(bench.receipts[0].image.height, Page::kMaxHeight);
    EXPECT_EQ(DarkBox(bench.receipts[0].image), (Box{16 + 548, 0, 575, 23}));

    // On 58 mm paper the page is 384 dots wide: a right-aligned mark of a full-width area ends there.
    const Bitmap narrow = Receipt(Page(576, 64, 2, kMark), 384);
    EXPECT_EQ(narrow.width, 384);
    EXPECT_EQ(DarkBox(narrow), (Box{372, 40, 383, 63}));

    // An origin outside the printable area: the command is ignored, the area stays.
    Bench outside;
    outside.Feed(Hex("1b 4c 1b 57 00 00 00 00 c8 00 64 00 1b 57 40 02 00 00 10 00 10 00") + kMark + Hex("0c 1d 56 00"));
    EXPECT_EQ(outside.EventsNamed("ESC W").back()["ignored"], "outside the printable area: ignored");
    ASSERT_EQ(outside.receipts.size(), 1u);
    EXPECT_EQ(outside.receipts[0].image.height, 100);
}

TEST(PageMode, PicturesAndCodesSitOnThePrintPosition)
{
    // The same QR symbol printed in standard mode and in page mode at (50, baseline 300): the page
    // holds the band's dots with their lower left corner there.
    const std::string qr =
        Hex("1d 28 6b 03 00 31 43 04 1d 28 6b 08 00 31 50 30") + "HELLO" + Hex("1d 28 6b 03 00 31 51 30");
    const Bitmap band = Receipt(qr);
    ASSERT_GT(band.height, 40);
    const Bitmap page = Receipt(Page(576, 400, 0, Hex("1d 24") + Le16(300) + ESC_DOLLAR + Le16(50) + qr));
    ASSERT_EQ(page.height, 400);
    for (int y = 0; y < band.height; ++y)
        for (int x = 0; x + 50 < 576; ++x)
            ASSERT_EQ(page.Get(50 + x, 300 - band.height + y), band.Get(x, y)) << x << "," << y;

    // Two raster pictures of 16 x 8 black dots from (40, baseline 100): the second follows the first.
    const std::string raster = Hex("1d 76 30 00 02 00 08 00") + std::string(16, '\xff');
    const Bitmap rasters =
        Receipt(Page(300, 200, 0, Hex("1d 24") + Le16(100) + ESC_DOLLAR + Le16(40) + raster + raster));
    EXPECT_EQ(DarkBox(rasters), (Box{40, 92, 71, 99}));
}

TEST(PageMode, ClearPrintAndLeave)
{
    // CAN clears only the current area: the mark of the first area stays.
    const Bitmap kept = Receipt(Page(576, 100, 0, kMark + Hex("1b 57 00 01 00 00 40 00 40 00") + kMark + Hex("18")));
    EXPECT_EQ(DarkBox(kept), (Box{0, 0, 11, 23}));

    // ESC FF prints and keeps the page; FF prints it and goes back to standard mode; ESC S drops it.
    Bench bench;
    bench.Feed(Hex("1b 4c 1b 57 00 00 00 00 40 00 40 00") + kMark + Hex("1b 0c 1b 0c 0c") + Hex("1b 4c") + kMark +
               Hex("1b 53") + kMark + "\n" + Hex("1d 56 00"));
    ASSERT_EQ(bench.receipts.size(), 1u);
    const Bitmap& paper = bench.receipts[0].image;
    EXPECT_EQ(paper.height, 3 * 64 + 30);
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(DarkBox(paper, page * 64, page * 64 + 64), (Box{0, page * 64, 11, page * 64 + 23})) << page;
    EXPECT_EQ(DarkBox(paper, 192), (Box{0, 192, 11, 215})) << "the dropped page left no dots";
    EXPECT_FALSE(bench.printer.InPageMode());
}

TEST(PageMode, EnteredOnlyAtTheBeginningOfALine)
{
    Bench bench;
    bench.Feed("x" + Hex("1b 4c") + "y\n");
    EXPECT_EQ(bench.EventsNamed("ESC L").at(0)["error"], "not at the beginning of a line; ignored");
    EXPECT_FALSE(bench.printer.InPageMode());
    EXPECT_EQ(bench.EventsNamed("text").back()["text"], "y");
}

TEST(PageMode, SpacingIsKeptForEachMode)
{
    // ESC 3 in page mode is the page's line spacing; standard mode keeps its own.
    const Bitmap paper = Receipt(Hex("1b 33 28 1b 4c 1b 57 00 00 00 00 40 00 64 00 1b 33 0a") + kMark + "\n" + kMark +
                                 Hex("0c") + kMark + "\n" + kMark + "\n");
    EXPECT_EQ(DarkBox(paper, 0, 100), (Box{0, 0, 11, 33})) << "page lines 10 dots apart";
    EXPECT_EQ(DarkBox(paper, 100, 140), (Box{0, 100, 11, 123}));
    EXPECT_EQ(DarkBox(paper, 140, 200), (Box{0, 140, 11, 163})) << "standard lines still 40 dots apart";
}

// Two-byte characters of Kanji mode take their underline, size and spacing from FS -, FS !, FS W
// and FS S, not from ESC - and ESC SP. "一" (GBK d2 bb) in reverse print fills its 24 x 24 cell;
// the full-width blank (a1 a1) shows nothing but its underline.
TEST(KanjiMode, TwoByteCharactersHaveModesOfTheirOwn)
{
    const std::string one = Hex("1d 42 01 d2 bb 1d 42 00");
    const std::string blank = Hex("a1 a1");
    struct Case {
        const char* name;
        std::string stream; // after FS &, before LF
        Box box;
    } cases[] = {
        {"plain", one, {0, 0, 23, 23}},
        {"fs_s_spaces_left_and_right", Hex("1c 53 04 08") + one + one, {4, 0, 63, 23}},
        {"esc_sp_spaces_one_byte_characters_only", Hex("1b 20 0a") + one + one, {0, 0, 47, 23}},
        {"fs_w_quadruple", Hex("1c 57 01") + one, {0, 0, 47, 47}},
        {"fs_bang_double_width", Hex("1c 21 04") + one, {0, 0, 47, 23}},
        {"fs_bang_double_height", Hex("1c 21 08") + one, {0, 0, 23, 47}},
        {"fs_minus_underline", Hex("1c 2d 02") + blank, {0, 22, 23, 23}},
        {"fs_bang_underline", Hex("1c 21 80") + blank, {0, 23, 23, 23}},
        {"esc_minus_underlines_one_byte_characters_only", Hex("1b 2d 02") + blank, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DarkBox(Receipt(Hex("1c 26") + c.stream + Hex("0a"))), c.box) << c.name;
}

// FS C 0 chooses the JIS code system for Japanese: "亜" is 30 21 there, 88 9f in Shift JIS.
TEST(KanjiMode, JisCodeSystem)
{
    Bench bench;
    bench.printer.Stored()["language"] = 3;
    bench.Feed(Hex("1b 40 1c 26 1c 43 30") + Hex("30 21 0a") + Hex("1c 43 31 88 9f 0a 1d 56 00"));
    ASSERT_FALSE(bench.AnyError());
    const auto texts = bench.EventsNamed("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]["text"], "亜");
    EXPECT_EQ(texts[1]["text"], "亜");
    EXPECT_EQ(bench.EventsNamed("FS C")[0]["codeSystem"], "JIS");
    // The code system is Japanese only: elsewhere 30 21 stays two one-byte characters.
    Bench chinese;
    chinese.Feed(Hex("1c 26 1c 43 30 30 21 0a"));
    EXPECT_EQ(chinese.EventsNamed("text")[0]["text"], "0!");
}

// FS ( A selects the Kanji font: font A is the one drawn, another is drawn as font A and says so.
TEST(KanjiMode, FontSelection)
{
    Bench bench;
    bench.Feed(Hex("1c 28 41 02 00 30 00 1c 28 41 02 00 30 31 1c 28 41 02 00 31 00"));
    const auto fonts = bench.EventsNamed("FS ( A");
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(fonts[0].dump(),
              json({{"ch", "raw"}, {"cmd", "FS ( A"}, {"font", "A"}, {"hex", "1c 28 41 02 00 30 00"}}).dump());
    EXPECT_EQ(fonts[1]["font"], "B");
    EXPECT_EQ(fonts[1]["note"], "drawn in font A");
    EXPECT_EQ(fonts[2]["error"], "unknown function");
}

} // namespace
} // namespace quorlin::vprinter::test
