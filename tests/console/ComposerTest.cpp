#include "console/Composer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlin {
namespace {

using namespace std::string_literals;

struct HexCase {
    const char* input;
    std::string bytes; // empty: the parse fails
};

class HexGrammarTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexGrammarTest, ParsesOrFails)
{
    EXPECT_EQ(ParseHex(GetParam().input), GetParam().bytes) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Cases, HexGrammarTest,
                         ::testing::Values(HexCase{"1B 40", "\x1B\x40"s}, HexCase{"1b40", "\x1B\x40"s},
                                           HexCase{"1B4", "\x1B\x04"s}, HexCase{"1B 4", "\x1B\x04"s},
                                           HexCase{"A 1B", "\x0A\x1B"s}, HexCase{"1B 40 0A", "\x1B\x40\x0A"s},
                                           HexCase{" 00\r\nff\n", "\x00\xFF"s}, HexCase{"1G", ""}, HexCase{"1B,40", ""},
                                           HexCase{"0x1B", ""}, HexCase{"1B\t40", ""}, HexCase{"   \r\n", ""},
                                           HexCase{"", ""}));

TEST(HexDisplayTest, BreaksLinesAfterLineEndsAndRoundTrips)
{
    EXPECT_EQ(FormatHexDisplay("AB\r\n"), "41 42 0D 0A\r\n");
    // A byte that follows a CR ends a display line even when it is no LF.
    EXPECT_EQ(FormatHexDisplay("\rX"), "0D 58\r\n");
    EXPECT_EQ(FormatHexDisplay(""), "");
    const std::string bytes = "\x1B\x40 text\r\nmore\n\xFF"s;
    EXPECT_EQ(ParseHex(FormatHexDisplay(bytes)), bytes);
}

TEST(StampTest, IsWideLittleEndianTextBetweenLineEnds)
{
    EXPECT_EQ(StampBytes("2024-01-02"), "\r\0\n\0"
                                        "2\0"
                                        "0\0"
                                        "2\0"
                                        "4\0-\0"
                                        "0\0"
                                        "1\0-\0"
                                        "0\0"
                                        "2\0\r\0\n\0"s);
    EXPECT_EQ(StampBytes("时"), "\r\0\n\0\xF6\x65\r\0\n\0"s); // U+65F6
}

TEST(RepetitionTest, NumbersEachRepetitionAndStampsAfterTheBlock)
{
    std::vector<std::string> sent;
    int shown = 0;
    Repetition plan{"BLOCK", 3, true, std::nullopt};
    RunRepetitions(
        plan, [&](std::string_view b) { sent.emplace_back(b); }, [&] { return ++shown > 0; });
    EXPECT_EQ(sent, (std::vector<std::string>{"No.1\r\n", "BLOCK", "No.2\r\n", "BLOCK", "No.3\r\n", "BLOCK"}));
    EXPECT_EQ(shown, 3);

    sent.clear();
    plan = Repetition{"B", 1, false, "x"};
    RunRepetitions(
        plan, [&](std::string_view b) { sent.emplace_back(b); }, [] { return true; });
    EXPECT_EQ(sent, (std::vector<std::string>{"B", StampBytes("x")}));

    sent.clear();
    plan.count = 0;
    RunRepetitions(
        plan, [&](std::string_view b) { sent.emplace_back(b); }, [&] { return ++shown > 0; });
    EXPECT_TRUE(sent.empty());

    // A stop after the second repetition ends the run there; a streamed block replaces the text.
    sent.clear();
    plan = Repetition{"unused", 5, true, std::nullopt};
    int done = 0;
    RunRepetitions(
        plan, [&](std::string_view b) { sent.emplace_back(b); }, [&] { return ++done < 2; },
        [&] { sent.emplace_back("FILE"); });
    EXPECT_EQ(sent, (std::vector<std::string>{"No.1\r\n", "FILE", "No.2\r\n", "FILE"}));
}

TEST(AutoBlockTest, CutTextAndHexBlocks)
{
    EXPECT_EQ(BuildAutoBlock(true, true, "garbage").bytes, "\x1D\x56\x01\x0A\x0A"s);
    EXPECT_EQ(BuildAutoBlock(false, false, "ABC").bytes, "ABC\0"s);
    EXPECT_EQ(BuildAutoBlock(false, true, "41 42 43").bytes, "ABC");
    EXPECT_EQ(BuildAutoBlock(false, true, "41,42").error, AutoBlockError::HexError);
    EXPECT_EQ(BuildAutoBlock(false, false, "").error, AutoBlockError::EmptyInput);
}

} // namespace
} // namespace quorlin
