// Barcodes and QR symbols the printer draws must be real: zbarimg reads them back.
#include "VprinterTestUtil.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorlin::vprinter::test {
namespace {

struct CodeCase {
    const char* name;
    std::string stream;  // the command(s) that print one symbol
    const char* decoded; // what zbarimg reads, symbology prefix included
};

void PrintTo(const CodeCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string Barcode(int m, const std::string& data)
{
    return Hex("1b 61 01 1d 77 02 1d 68 50") + "\x1dk" + std::string(1, static_cast<char>(m)) +
           std::string(1, static_cast<char>(data.size())) + data;
}

const CodeCase kCodes[] = {
    {"upc_a", Barcode(65, "01234567890"), "UPC-A:012345678905"},
    {"upc_e_from_zero_suppressible_upc_a", Barcode(66, "01200000345"), "UPC-E:01234505"},
    {"ean13", Barcode(67, "590123412345"), "EAN-13:5901234123457"},
    {"ean8", Barcode(68, "0123456"), "EAN-8:01234565"},
    {"code39", Barcode(69, "0123456"), "CODE-39:0123456"},
    {"itf", Barcode(70, "0123456789"), "I2/5:0123456789"},
    {"codabar", Barcode(71, "B1234567890B"), "Codabar:B1234567890B"},
    {"code93", Barcode(72, "0123456789"), "CODE-93:0123456789"},
    {"code128_set_b", Barcode(73, "{B01234567"), "CODE-128:01234567"},
    {"code128_set_c", Barcode(73, "{C\x0c\x22\x38"), "CODE-128:123456"},
    {"gs1_128", Barcode(74, "(01)09501101530003(10)AB12"), "CODE-128:010950110153000310AB12"},
    {"gs1_128_without_parentheses",
     Barcode(74, "0109501101530003"
                 "10AB12{1"
                 "21XY"),
     "CODE-128:010950110153000310AB12\x1d"
     "21XY"},
    {"databar_omnidirectional", Barcode(75, "0950110153000"), "DataBar:0109501101530003"},
    {"databar_truncated", Barcode(76, "0950110153000"), "DataBar:0109501101530003"},
    {"databar_expanded", Barcode(78, "(01)09501101530003(17)201231"), "DataBar-Exp:010950110153000317201231"},
    {"code39_nul_terminated", Hex("1d 6b 04") + "ABC-1" + std::string(1, '\0'), "CODE-39:ABC-1"},
    {"qr_short_form",
     Hex("1b 61 01 1d 28 6b 30 67 05 1d 28 6b 30 69 51 1d 28 6b 30 80 0c 00") + "Hello there" + std::string(1, '\0') +
         Hex("1d 28 6b 30 81"),
     "QR-Code:Hello there"},
    {"qr_standard_form",
     Hex("1b 61 01 1d 28 6b 03 00 31 43 05 1d 28 6b 03 00 31 45 30 1d 28 6b 10 00 31 50 30") + "https://a.b/c" +
         Hex("1d 28 6b 03 00 31 51 30"),
     "QR-Code:https://a.b/c"},
};

class Decodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(Decodes, BackToItsData)
{
    if (Shell("command -v zbarimg").empty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    const auto& c = GetParam();
    Bench bench;
    bench.Feed(Hex("1b 4a 40") + c.stream + Hex("1b 4a 40 1d 56 00"));
    ASSERT_FALSE(bench.AnyError()) << nlohmann::json(bench.events).dump();
    ASSERT_EQ(bench.receipts.size(), 1u);
    quorlin::test::TempDir dir;
    const auto file = dir / "code.png";
    ASSERT_TRUE(WritePng(bench.receipts[0].image, file));
    const std::string out = Shell("zbarimg -q -Supca.enable -Supce.enable '" + file.string() + "' 2>/dev/null");
    EXPECT_EQ(out, std::string(c.decoded) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Symbols, Decodes, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Barcodes, BadDataIsReportedAndNothingPrinted)
{
    struct Bad {
        std::string stream;
        const char* error;
    };
    const Bad cases[] = {
        {Barcode(65, "12345"), "UPC-A needs 11 or 12 digits"},
        {Barcode(70, "123"), "ITF needs an even number of digits"},
        {Barcode(67, "ABCDEFGHIJKL"), "EAN13 needs 12 or 13 digits"},
        {Hex("1d 6b 20 00"), "unknown barcode system"},
    };
    for (const auto& bad : cases) {
        Bench bench;
        bench.Feed(bad.stream);
        const auto events = bench.EventsNamed("GS k");
        ASSERT_EQ(events.size(), 1u) << bad.error;
        EXPECT_EQ(events[0].value("error", ""), bad.error);
        EXPECT_EQ(bench.printer.CurrentPaper().height, 0) << bad.error;
    }
}

} // namespace
} // namespace quorlin::vprinter::test
