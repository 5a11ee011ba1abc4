// Black-mark blocks: dots at 8 per mm or impact steps of 0.176 mm, the validated ranges and the
// three test prints in their fixed GBK blocks.
#include "CommandTestUtil.h"

#include "commands/BlackMark.h"
#include "console/CodePage.h"

namespace quorlin::commands::test {
namespace {

constexpr int kPos58 = 0, kPos76 = 1, kPos80 = 2;

BlackMarkValues With(int cutOffset, int maxLength = 300, int printToCut = 20, int direction = 0, int maxWidth = 10)
{
    return {cutOffset, maxLength, printToCut, direction, maxWidth};
}

TEST(BlackMark, SettingBlocks)
{
    const auto m80 = BlackMarkMode::Mode80, m76 = BlackMarkMode::Mode76;
    const BlockCase cases[] = {
        {"open", OpenBlackMark(), {"1F 1B 1F 80 04 05 06 44"}},
        {"close", CloseBlackMark(), {"1F 1B 1F 80 04 05 06 66 00"}},
        {"length 300 mm", SetBlackMarkMaxLength(With(20, 300)), {"1F 1B 1F 81 04 05 06 60 09 00"}},
        {"width 10 mm", SetBlackMarkMaxWidth(With(20)), {"1F 1B 1F 82 04 05 06 50 00 00"}},
        {"cut POS-80 20 mm", SetBlackMarkCutPosition(With(20), m80, kPos80), {"1D 28 46 04 00 02 00 A0 00 00"}},
        {"cut POS-58 back",
         SetBlackMarkCutPosition(With(40, 300, 20, 1), m80, kPos58),
         {"1D 28 46 04 00 02 01 40 01 00"}},
        {"cut POS-76 in 80 mode", SetBlackMarkCutPosition(With(20), m80, kPos76), {"1D 28 46 04 00 02 00 00 00 00"}},
        {"cut 76 mode 20 mm", SetBlackMarkCutPosition(With(20), m76, kPos80), {"1D 28 46 04 00 02 00 8E 00 00"}},
        {"cut 76 mode 45 mm", SetBlackMarkCutPosition(With(45), m76, kPos76), {"1D 28 46 04 00 02 00 00 00 00"}},
        {"cut 76 mode 100 of 300 mm",
         SetBlackMarkCutPosition(With(100), m76, kPos58),
         {"1D 28 46 04 00 02 00 70 05 00"}},
        {"print start POS-80",
         SetBlackMarkPrintStart(With(20, 300, 20), m80, kPos80),
         {"1D 28 46 04 00 01 00 A0 00 00"}},
        {"print start POS-76 in 80 mode",
         SetBlackMarkPrintStart(With(20), m80, kPos76),
         {"1D 28 46 04 00 01 00 00 00 00"}},
        {"print start 76 mode",
         SetBlackMarkPrintStart(With(20, 300, 20), m76, kPos76),
         {"1D 28 46 04 00 01 00 E3 00 00"}},
        // Not range-checked: a negative distance goes out as its low 16 bits.
        {"print start -1 mm",
         SetBlackMarkPrintStart(With(20, 300, -1), m80, kPos80),
         {"1D 28 46 04 00 01 00 F8 FF 00"}},
    };
    for (const auto& c : cases)
        ExpectBlocks(c);
}

TEST(BlackMark, PrintStartDoesNotDependOnAnEarlierCut)
{
    // A cutting position of 256 dots or more sent first must not move the print start.
    const Built cut = SetBlackMarkCutPosition(With(1000), BlackMarkMode::Mode80, kPos80);
    ASSERT_EQ(Spaced(cut.joined()), "1D 28 46 04 00 02 00 40 1F 00");
    EXPECT_EQ(Spaced(SetBlackMarkPrintStart(With(1000, 300, 20), BlackMarkMode::Mode80, kPos80).joined()),
              "1D 28 46 04 00 01 00 A0 00 00");
}

TEST(BlackMark, EveryValueOutOfRangeRefusesEverySettingCommand)
{
    struct Bad {
        BlackMarkValues values;
        const char* field;
    };
    const Bad cases[] = {
        {With(20, 49), "maxLength"},
        {With(20, 501), "maxLength"},
        {With(20, 300, 20, 0, 2), "maxWidth"},
        {With(20, 300, 20, 0, 31), "maxWidth"},
        {With(1001), "cutOffset"},
        {With(-1), "cutOffset"},
        {With(20, 300, 20, 2), "direction"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.field);
        ExpectRefused(SetBlackMarkMaxLength(bad.values), bad.field, "Please enter an integer between %1 and %2.");
        ExpectRefused(SetBlackMarkMaxWidth(bad.values), bad.field);
        ExpectRefused(SetBlackMarkCutPosition(bad.values, BlackMarkMode::Mode80, kPos80), bad.field);
        ExpectRefused(SetBlackMarkPrintStart(bad.values, BlackMarkMode::Mode76, kPos80), bad.field);
    }
    const Built length = SetBlackMarkMaxLength(With(20, 49));
    EXPECT_EQ(length.refusal().message(), "Please enter an integer between 50 and 500.");
    // The first bad value in reading order is the one reported.
    ExpectRefused(SetBlackMarkMaxWidth(With(1001, 49, 20, 0, 2)), "cutOffset");
}

std::string Gbk(std::string_view utf8)
{
    return EncodeCodePage(936, utf8).value();
}

// A block of `size` holding `text` (GBK) and zero bytes after it.
std::string Padded(std::string_view utf8, std::size_t size)
{
    std::string block = Gbk(utf8);
    block.resize(size, '\0');
    return block;
}

TEST(BlackMark, TestPrintsInTheirBlocks)
{
    const auto cut = BlocksOf(BlackMarkFeedToCutTest(With(20, 300, 15, 1)));
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0], Padded("      走纸到下一个切纸位置处切纸测试\n", 40));
    EXPECT_EQ(cut[1], Padded("           距黑标(退纸方向)处 20 mm\n", 40));
    EXPECT_EQ(Spaced(cut[2]), "0A 1D 56 01");

    const auto start = BlocksOf(BlackMarkFeedToPrintStartTest(With(20, 300, 15)));
    ASSERT_EQ(start.size(), 3u);
    EXPECT_EQ(Spaced(start[0]), "1D 0C");
    EXPECT_EQ(start[1], Padded("          下一个打印在此处！\n", 42));
    EXPECT_EQ(start[2], Padded("           距切撕纸处 15 mm\n", 40));

    const auto ticket = BlocksOf(BlackMarkTicketTest(With(20, 300, 15)));
    ASSERT_EQ(ticket.size(), 4u);
    EXPECT_EQ(Spaced(ticket[0]), "1D 0C");
    EXPECT_EQ(ticket[1], Padded("    从此处位置开始打印,距切撕纸处 15 mm\n", 50));
    EXPECT_EQ(ticket[2], Padded("    切纸位置: 距黑标(进纸方向)处 20 mm\n", 50));
    EXPECT_EQ(Spaced(ticket[3]), "1D 56 30");
}

TEST(BlackMark, TestTextTooLongForItsBlockIsCutAndKeepsItsLineFeed)
{
    // Only a hand-edited Printer.ini gets such numbers into the test prints.
    const auto cut = BlocksOf(BlackMarkFeedToCutTest(With(-2147483647 - 1)));
    ASSERT_EQ(cut.size(), 3u);
    const std::string full = Gbk("           距黑标(进纸方向)处 -2147483648 mm\n");
    ASSERT_GT(full.size(), 40u);
    ASSERT_EQ(cut[1].size(), 40u);
    EXPECT_EQ(cut[1], full.substr(0, 39) + "\n");

    const auto start = BlocksOf(BlackMarkFeedToPrintStartTest(With(20, 300, 2147483647)));
    EXPECT_EQ(start[2], Padded("           距切撕纸处 2147483647 mm\n", 40)); // 38 bytes: fits
    const auto wide = BlocksOf(BlackMarkTicketTest(With(-2147483647 - 1, 300, -2147483647 - 1)));
    EXPECT_EQ(wide[1].size(), 50u);
    EXPECT_EQ(wide[2].size(), 50u);
}

TEST(BlackMark, LineBlockCutsAtACharacterBoundary)
{
    const std::string line = "ab" + Gbk("中文") + "\n"; // 61 62 D6 D0 CE C4 0A
    const std::pair<std::size_t, std::string> cases[] = {
        {8, line + std::string(1, '\0')},
        {7, line},
        {6, "ab" + Gbk("中") + "\n" + std::string(1, '\0')}, // not half of the second character
        {5, "ab" + Gbk("中") + "\n"},
        {4, "ab\n" + std::string(1, '\0')},
        {1, "\n"},
    };
    for (const auto& [size, expected] : cases)
        EXPECT_EQ(Spaced(GbkLineBlock(size, line)), Spaced(expected)) << size;
}

} // namespace
} // namespace quorlin::commands::test
