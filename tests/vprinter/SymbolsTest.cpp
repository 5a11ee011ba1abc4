// The two-dimensional symbols of GS ( k besides QR: each read back from the drawn receipt by an
// independent decoder (zxing-cpp's ZXingReader, zbarimg for GS1 DataBar), drawn at the module
// sizes set, refused when wider than the print area, and answered by the size function.
#include "VprinterTestUtil.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorlin::vprinter::test {
namespace {

using nlohmann::json;

std::string Store(int cn, const std::string& data, const std::string& prefix = {})
{
    return SymbolFunction(cn, 80, "0" + prefix + data);
}

std::string Print(int cn)
{
    return SymbolFunction(cn, 81, "0");
}

std::string Byte(int b)
{
    return std::string(1, static_cast<char>(b));
}

// The structured carrier message of MaxiCode modes 2 and 3: postcode, country, class, then data.
const std::string kCarrierMessage = "[)>\x1e"
                                    "01\x1d"
                                    "96152382802\x1d"
                                    "840\x1d"
                                    "001\x1d"
                                    "1Z00004951\x1dUPSN\x1d"
                                    "06X610\x1d"
                                    "159\x1d"
                                    "1234567\x1d"
                                    "1/1\x1d\x1dY\x1d"
                                    "634 ALPHA DR\x1dPITTSBURGH\x1dPA\x1e\x04";

struct SymbolCase {
    const char* name;
    std::string stream;  // settings, store, print
    const char* decoder; // "zxing FORMAT" or "zbar"
    std::string decoded; // the symbol's content as the decoder gives it
};

void PrintTo(const SymbolCase& c, std::ostream* os)
{
    *os << c.name;
}

const SymbolCase kSymbols[] = {
    {"pdf417_level_and_columns",
     SymbolFunction(48, 65, Byte(3)) + SymbolFunction(48, 67, Byte(2)) + SymbolFunction(48, 68, Byte(4)) +
         SymbolFunction(48, 69, "02") + Store(48, "PDF417 on a receipt, 0123456789") + Print(48),
     "zxing PDF417", "PDF417 on a receipt, 0123456789"},
    {"pdf417_truncated_by_ratio",
     SymbolFunction(48, 70, Byte(1)) + SymbolFunction(48, 69, "1" + Byte(4)) + Store(48, "Truncated") + Print(48),
     "zxing PDF417", "Truncated"},
    {"pdf417_rows", SymbolFunction(48, 66, Byte(10)) + Store(48, "ten rows") + Print(48), "zxing PDF417", "ten rows"},
    {"maxicode_mode_4", SymbolFunction(50, 65, "4") + Store(50, "MaxiCode mode 4") + Print(50), "zxing MaxiCode",
     "MaxiCode mode 4"},
    {"maxicode_mode_2_carrier_message", Store(50, kCarrierMessage) + Print(50), "zxing MaxiCode", kCarrierMessage},
    {"databar_stacked", SymbolFunction(51, 67, Byte(3)) + Store(51, "0950110153000", "H") + Print(51), "zbar",
     "DataBar:0109501101530003"},
    {"databar_stacked_omnidirectional", Store(51, "0950110153000", "I") + Print(51), "zbar",
     "DataBar:0109501101530003"},
    {"databar_expanded_stacked",
     SymbolFunction(51, 67, Byte(3)) + SymbolFunction(51, 71, Byte(0) + Byte(2)) +
         Store(51, "(01)09501101530003(17)201231(10)ABC123", "L") + Print(51),
     "zbar", "DataBar-Exp:01095011015300031720123110ABC123"},
    // The decoders read a composite symbol's linear element; its 2D element has no reader here.
    {"composite_ean13_cc_a",
     SymbolFunction(52, 67, Byte(3)) + Store(52, "590123412345", "0B") + Store(52, "(17)201231(10)AB12", "1A") +
         Print(52),
     "zxing EAN-13", "5901234123457"},
    {"composite_gs1_128_cc_c",
     Store(52, "(01)09501101530003", "0M") + Store(52, "(10)ABCDEFGHIJ12345678", "1B") + Print(52), "zxing Code128",
     "0109501101530003"},
    {"aztec_full_range",
     SymbolFunction(53, 51, Byte(4)) + SymbolFunction(53, 69, Byte(50)) + Store(53, "Aztec on a receipt") + Print(53),
     "zxing Aztec", "Aztec on a receipt"},
    {"aztec_compact_two_layers", SymbolFunction(53, 48, "1" + Byte(2)) + Store(53, "Compact") + Print(53),
     "zxing Aztec", "Compact"},
    {"datamatrix_square", SymbolFunction(54, 67, Byte(4)) + Store(54, "DataMatrix 0123") + Print(54),
     "zxing DataMatrix", "DataMatrix 0123"},
    {"datamatrix_rectangle", SymbolFunction(54, 66, "1" + Byte(12) + Byte(0)) + Store(54, "Rectangle") + Print(54),
     "zxing DataMatrix", "Rectangle"},
};

// What the decoder reads in `file`: zbarimg's "TYPE:data" lines, or ZXingReader's bytes.
std::string Decode(const std::string& decoder, const std::filesystem::path& file)
{
    if (decoder == "zbar")
        return Shell("zbarimg -q '" + file.string() + "' 2>/dev/null");
    return Shell("ZXingReader -format " + decoder.substr(6) + " -bytes '" + file.string() + "' 2>/dev/null");
}

class SymbolDecodes : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(SymbolDecodes, BackToItsData)
{
    const auto& c = GetParam();
    const bool zbar = std::string(c.decoder) == "zbar";
    if (Shell(zbar ? "command -v zbarimg" : "command -v ZXingReader").empty())
        GTEST_SKIP() << (zbar ? "zbarimg (zbar-tools)" : "ZXingReader (zxing-cpp-tools)") << " is not installed";
    Bench bench;
    bench.Feed(Hex("1b 4a 40 1b 61 01") + c.stream + Hex("1b 4a 40 1d 56 00"));
    ASSERT_FALSE(bench.AnyError()) << json(bench.events).dump();
    ASSERT_EQ(bench.receipts.size(), 1u);
    quorlin::test::TempDir dir;
    const auto file = dir / "symbol.png";
    ASSERT_TRUE(WritePng(bench.receipts[0].image, file));
    EXPECT_EQ(Decode(c.decoder, file), c.decoded + (zbar ? "\n" : ""));
}

INSTANTIATE_TEST_SUITE_P(Symbols, SymbolDecodes, ::testing::ValuesIn(kSymbols),
                         [](const auto& info) { return std::string(info.param.name); });

// The black area of a receipt: its width and height in dots.
std::pair<int, int> InkSize(const Bitmap& b)
{
    int left = b.width, right = -1, top = b.height, bottom = -1;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.Get(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {right - left + 1, bottom - top + 1};
}

TEST(Symbols, ModulesAreDrawnAtTheSizesSet)
{
    struct Case {
        const char* name;
        std::string stream;
        int width;
        int height;
    };
    // PDF417 is 17 modules a column plus 69 (35 truncated), its rows the row height in module widths.
    const Case cases[] = {
        {"datamatrix 10x10, module 5", SymbolFunction(54, 67, Byte(5)) + Store(54, "A") + Print(54), 50, 50},
        {"datamatrix 8 columns x 18 rows, upright",
         SymbolFunction(54, 66, "1" + Byte(8) + Byte(18)) + Store(54, "A") + Print(54), 24, 54},
        {"aztec compact 1 layer, module 3", SymbolFunction(53, 48, "1" + Byte(1)) + Store(53, "A") + Print(53), 45, 45},
        {"pdf417 2 columns 3 rows, module 2, rows 4 modules",
         SymbolFunction(48, 65, Byte(2)) + SymbolFunction(48, 66, Byte(3)) + SymbolFunction(48, 67, Byte(2)) +
             SymbolFunction(48, 68, Byte(4)) + Store(48, "A") + Print(48),
         (17 * 2 + 69) * 2, 3 * 8},
        {"pdf417 truncated",
         SymbolFunction(48, 70, Byte(1)) + SymbolFunction(48, 65, Byte(2)) + SymbolFunction(48, 66, Byte(3)) +
             Store(48, "A") + Print(48),
         (17 * 2 + 35) * 3, 3 * 9},
        // Settings out of their range are ignored: the defaults stay (module 3).
        {"datamatrix module 17 ignored", SymbolFunction(54, 67, Byte(17)) + Store(54, "A") + Print(54), 30, 30},
        // ESC @ brings the defaults back.
        {"datamatrix after ESC @", SymbolFunction(54, 67, Byte(6)) + Hex("1b 40") + Store(54, "A") + Print(54), 30, 30},
    };
    for (const auto& c : cases) {
        Bench bench;
        bench.Feed(c.stream);
        EXPECT_EQ(InkSize(bench.printer.CurrentPaper()), std::make_pair(c.width, c.height)) << c.name;
    }
}

TEST(Symbols, TooWideForThePrintAreaIsNotPrinted)
{
    // 12 columns of module 3 are 819 dots wide: too wide for either paper.
    const std::string pdf = SymbolFunction(48, 65, Byte(12)) + Store(48, std::string(60, 'x'));
    for (const int paper : {576, 384}) {
        Bench bench(paper);
        bench.Feed(pdf + SymbolFunction(48, 82, "0") + Print(48));
        const auto events = bench.EventsNamed("GS ( k");
        EXPECT_EQ(events.back().value("error", ""), "symbol wider than the print area; not printed") << paper;
        EXPECT_EQ(bench.printer.CurrentPaper().height, 0) << paper;
        // The size information says so too: no size, not printable.
        EXPECT_EQ(std::string(bench.replies.begin(), bench.replies.end()), std::string("7/0\x1f"
                                                                                       "0\x1f"
                                                                                       "1\x1f"
                                                                                       "1\0",
                                                                                       10))
            << paper;
    }
    // Narrow enough for 80 mm, too wide for 58 mm (5 columns: 462 dots).
    const std::string five = SymbolFunction(48, 65, Byte(5)) + Store(48, "fits 80 mm") + Print(48);
    Bench wide(576), narrow(384);
    wide.Feed(five);
    narrow.Feed(five);
    EXPECT_EQ(InkSize(wide.printer.CurrentPaper()).first, (17 * 5 + 69) * 3);
    EXPECT_EQ(narrow.printer.CurrentPaper().height, 0);
}

TEST(Symbols, SizeInformationOfAPrintableSymbol)
{
    Bench bench;
    bench.Feed(SymbolFunction(54, 67, Byte(4)) + Store(54, "A") + SymbolFunction(54, 82, "0"));
    EXPECT_EQ(std::string(bench.replies.begin(), bench.replies.end()), std::string("7/40\x1f"
                                                                                   "40\x1f"
                                                                                   "1\x1f"
                                                                                   "0\0",
                                                                                   12));
    EXPECT_EQ(bench.printer.CurrentPaper().height, 0) << "the size function prints nothing";
}

TEST(Symbols, BadDataAndMissingDataAreReportedNotPrinted)
{
    struct Bad {
        std::string stream;
        const char* error;
    };
    const Bad cases[] = {
        {Print(53), "no data stored"},
        {Store(50, "plain text") + Print(50), "modes 2 and 3 need a structured carrier message"},
        {Store(51, "123", "H") + Print(51), "GS1 DataBar needs the 13 digits of the item number"},
        {Store(51, "0950110153000", "A"), "unknown GS1 DataBar type"},
        {Store(51, "AB0109501101530003", "L") + Print(51), "GS1 data needs application identifiers in parentheses"},
        {Store(52, "590123412345", "0B") + Print(52), "a composite symbol needs both its linear and its 2D element"},
        {Store(52, "590123412345", "0B") + Store(52, "(10)A", "1B") + Print(52), "CC-C goes only with GS1-128"},
        {SymbolFunction(54, 66, "0" + Byte(11) + Byte(11)) + Store(54, "A") + Print(54),
         "no DataMatrix symbol has these columns and rows"},
        {SymbolFunction(53, 48, "1" + Byte(5)), "mode or layers out of range"},
        {SymbolFunction(48, 69, "0" + Byte(57)), "error correction out of range"},
        {SymbolFunction(50, 65, Byte(55)), "mode out of range"},
        {SymbolFunction(48, 81, "1"), "m must be 48"},
        {SymbolFunction(55, 65, "0"), "unknown symbol type"},
    };
    for (const auto& bad : cases) {
        Bench bench;
        bench.Feed(bad.stream);
        const auto events = bench.EventsNamed("GS ( k");
        ASSERT_FALSE(events.empty()) << bad.error;
        EXPECT_EQ(events.back().value("error", ""), bad.error);
        EXPECT_EQ(bench.printer.CurrentPaper().height, 0) << bad.error;
    }
}

} // namespace
} // namespace quorlin::vprinter::test
