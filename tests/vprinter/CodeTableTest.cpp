// The character tables: every table of the Advanced dialog's list is one the printer draws, the
// tables agree with the system's converter, table 1 draws its ruled lines, and ESC R swaps the
// national characters.
#include "CodeTables.h"
#include "TextCodec.h"
#include "VprinterTestUtil.h"
#include "commands/CodePageLists.h"

#include <gtest/gtest.h>

namespace quorlin::vprinter::test {
namespace {

std::string UpperHalf()
{
    std::string bytes;
    for (int b = 0x80; b <= 0xff; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// The text an ESC t table makes of a stream, Kanji mode off.
std::string Drawn(int table, const std::string& bytes, Bench& bench)
{
    bench.Feed(Hex("1c 2e 1b 74") + std::string(1, static_cast<char>(table)) + bytes + "\n");
    return bench.EventsNamed("text").back()["text"];
}

TEST(CodeTables, EveryTableOfTheDialogListIsDrawn)
{
    for (const auto entry : commands::kPrinterCodeTables) {
        const int table = commands::EntryNumber(entry);
        Bench bench;
        const std::string text = Drawn(table, UpperHalf(), bench);
        EXPECT_EQ(bench.EventsNamed("ESC t").at(0)["known"], true) << entry;
        // Control positions (80-9F of the ISO tables) and holes of a map have no character.
        std::size_t undefined = 0;
        for (std::size_t at = text.find("\xEF\xBF\xBD"); at != std::string::npos;
             at = text.find("\xEF\xBF\xBD", at + 1))
            ++undefined;
        EXPECT_LE(undefined, 64u) << entry;
    }
}

TEST(CodeTables, AgreeWithTheSystemConverter)
{
    // The generated tables against glibc's own converters for the same maps.
    int compared = 0;
    for (const auto entry : commands::kPrinterCodeTables) {
        const CodeTableInfo* info = FindCodeTable(commands::EntryNumber(entry));
        ASSERT_NE(info, nullptr) << entry;
        const std::string charset = std::string(info->source) == "KATAKANA" ? "JIS_X0201" : info->source;
        for (int b = 0x80; b <= 0xff; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            const char32_t system = DecodeChar(charset.c_str(), &byte, 1);
            if (system < 0xA0 || (charset == "JIS_X0201" && (b < 0xA1 || b > 0xDF)))
                continue;
            EXPECT_EQ(CodeTableChar(info->number, byte), system) << entry << " byte " << b;
            ++compared;
        }
    }
    EXPECT_GT(compared, 69 * 60);
}

TEST(CodeTables, KatakanaTableDrawsRuledLines)
{
    Bench bench;
    EXPECT_EQ(Drawn(1, Hex("98 95 95 99 b1 f1"), bench), "┌──┐ｱ円");
    bench.printer.Flush();
    ASSERT_EQ(bench.receipts.size(), 1u);
    // The horizontal line runs unbroken from the corner through both cells to the other corner.
    const Bitmap& paper = bench.receipts[0].image;
    int row = -1;
    for (int y = 0; y < 24 && row < 0; ++y)
        if (paper.Get(18, y))
            row = y;
    ASSERT_GE(row, 0);
    for (int x = 6; x < 42; ++x)
        EXPECT_TRUE(paper.Get(x, row)) << x;
}

TEST(CodeTables, InternationalSetsReplaceTwelveCharacters)
{
    struct Case {
        int set;
        const char* in;
        const char* out;
    } cases[] = {
        {0, "#$@[\\]^`{|}~", "#$@[\\]^`{|}~"},
        {1, "@[\\]{|}~", "à°ç§éùè¨"},
        {2, "@[\\]{|}~", "§ÄÖÜäöüß"},
        {3, "#", "£"},
        {5, "$@^`", "¤ÉÜé"},
        {7, "#", "₧"},
        {8, "\\", "¥"},
        {13, "\\", "₩"},
        {14, "@[\\]^", "ŽŠĐĆČ"},
    };
    for (const auto& c : cases) {
        Bench bench;
        bench.Feed(Hex("1b 52") + std::string(1, static_cast<char>(c.set)) + c.in + "ABC\n");
        EXPECT_EQ(bench.EventsNamed("text").back()["text"], std::string(c.out) + "ABC") << c.set;
    }
    // A set the printer lacks is ignored; ESC @ goes back to U.S.A.
    Bench bench;
    bench.Feed(Hex("1b 52 08 1b 52 63") + "\\" + Hex("1b 40") + "\\\n");
    EXPECT_EQ(bench.EventsNamed("ESC R").back()["ignored"], "no such international character set: ignored");
    EXPECT_EQ(bench.EventsNamed("text").at(0)["text"], "¥");
    EXPECT_EQ(bench.EventsNamed("text").at(1)["text"], "\\");
}

} // namespace
} // namespace quorlin::vprinter::test
