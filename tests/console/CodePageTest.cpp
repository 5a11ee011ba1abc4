#include "console/CodePage.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using namespace std::string_literals;

struct EncodeCase {
    int codePage;
    const char* utf8;
    std::string bytes;
};

class EncodeCodePageTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCodePageTest, GivesThePrinterBytes)
{
    const auto& c = GetParam();
    const auto bytes = EncodeCodePage(c.codePage, c.utf8);
    ASSERT_TRUE(bytes) << c.codePage;
    EXPECT_EQ(*bytes, c.bytes) << c.codePage << " " << c.utf8;
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeCodePageTest,
                         ::testing::Values(EncodeCase{936, "中文AB",
                                                      "\xD6\xD0\xCE\xC4"
                                                      "AB"s},
                                           EncodeCase{950, "繁體", "\xC1\x63\xC5\xE9"s},
                                           EncodeCase{1252, "€é", "\x80\xE9"s},
                                           // decomposed e + combining acute is sent as the precomposed é
                                           EncodeCase{1252, "e\xCC\x81", "\xE9"s},
                                           // characters the page lacks become its question mark, one per character
                                           EncodeCase{1252, "a中b", "a?b"}, EncodeCase{437, "中文", "??"},
                                           EncodeCase{37, "A中", "\xC1\x6F"s}, // EBCDIC: A and its own '?'
                                           EncodeCase{65001, "é", "\xC3\xA9"s}, EncodeCase{1200, "A中", "A\0\x2D\x4E"s},
                                           EncodeCase{1201, "A", "\0A"s}, EncodeCase{65005, "A", "A\0\0\0"s},
                                           EncodeCase{65000, "A+", "A+-"}, EncodeCase{932, "ｱ", "\xB1"s},
                                           EncodeCase{936, "", ""}));

TEST(CodePageTest, UnknownPagesAreReportedNotGuessed)
{
    EXPECT_FALSE(EncodeCodePage(12345, "A"));
    EXPECT_FALSE(EncodeCodePage(720, "A"));
    EXPECT_FALSE(EncodeCodePage(-1, "A"));
}

TEST(CodePageTest, MalformedUtf8DoesNotStopConversion)
{
    EXPECT_EQ(EncodeCodePage(1252, "a\xFF"
                                   "b"),
              "a?b");
}

TEST(CodePageTest, LocaleTextStopsAtZeroByte)
{
    // Test processes run in the C locale, which the tool reads as UTF-8.
    EXPECT_EQ(LocaleToUtf8("ab\0cd"s), "ab");
    EXPECT_EQ(LocaleToUtf8("中"), "中");
    EXPECT_EQ(Utf8ToLocale("中"), "中");
}

} // namespace
} // namespace quorlin
