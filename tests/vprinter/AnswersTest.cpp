// What a point-of-sale program asks the printer: the printer ID of each profile, the process ID
// answer, automatic status back, and the real-time requests and commands.
#include "VprinterTestUtil.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quorlin::vprinter::test {
namespace {

using nlohmann::json;

std::string Replies(const Bench& bench)
{
    return {bench.replies.begin(), bench.replies.end()};
}

TEST(Answers, PrinterIdFollowsTheProfile)
{
    struct Case {
        const char* profile;
        int n;
        std::string reply;
    };
    using namespace std::string_literals;
    // Type ID bit 0 (multi-byte characters) is on for the factory language, Simplified Chinese.
    const Case cases[] = {
        {"vp80", 1, "\x20"},
        {"vp80", 49, "\x20"},
        {"vp80", 2, "\x03"},
        {"vp80", 3, "\x10"},
        {"vp80", 65, "_1.0\0"s},
        {"vp80", 66, "_Quorlin\0"s},
        {"vp80", 67, "_VPRINTER\0"s},
        {"vp80", 68, "_VP0001\0"s},
        {"vp80", 69, "_CHINA GB18030\0"s},
        {"vp58-mobile", 1, "\x31"},
        {"vp58-mobile", 50, "\x01"}, // no cutter
        {"vp58-mobile", 65, "_3.0.1\0"s},
        {"vp58-mobile", 67, "_VP58M\0"s},
        {"vp80", 4, ""}, // not an ID: no answer
    };
    for (const auto& c : cases) {
        std::string error;
        const auto profile = LoadProfile(c.profile, error);
        ASSERT_TRUE(profile) << error;
        Bench bench(profile->paperDots);
        bench.printer.Profile() = *profile;
        bench.Feed("\x1dI" + std::string(1, static_cast<char>(c.n)));
        EXPECT_EQ(Replies(bench), c.reply) << c.profile << " GS I " << c.n;
    }
    // An English printer has no double-byte font to name and reports no multi-byte characters.
    Bench english;
    english.printer.Stored()["language"] = 4;
    english.Feed(Hex("1d 49 45 1d 49 02"));
    EXPECT_EQ(Replies(english), std::string("_\0\x02", 3));
}

TEST(Answers, ProcessIdAnswersOnceTheJobBeforeItIsDone)
{
    Bench bench;
    bench.Feed("receipt\n" + Hex("1d 28 48 06 00 30 30 41 30 30 31") + Hex("1d 28 48 06 00 30 30 41 30 30 10"));
    EXPECT_EQ(Replies(bench), std::string("\x37\x22"
                                          "A001\0",
                                          7));
    const auto events = bench.EventsNamed("GS ( H");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].value("error", ""), "unknown function"); // an ID byte out of range
    EXPECT_EQ(bench.EventsNamed("text").size(), 1u);
}

TEST(Answers, AutomaticStatusSendsEveryChangeOfTheWatchedConditions)
{
    Bench bench;
    // Drawer watched: the status once at once, then when a pulse opens the drawer in the job.
    bench.Feed(Hex("1d 61 01"));
    EXPECT_EQ(bench.replies, (std::vector<std::uint8_t>{0x14, 0, 0, 0}));
    bench.replies.clear();
    bench.Feed("before\n" + Hex("1b 70 00 19 fa") + "after\n" + Hex("1d 28 48 06 00 30 30 45 4e 44 21"));
    // The status went out while the job went on: before the process ID answer at its end.
    EXPECT_EQ(Replies(bench), std::string("\x10\x00\x00\x00\x37\x22"
                                          "END!\0",
                                          11));

    // Paper is not watched: running out sends nothing until GS a watches it too.
    bench.replies.clear();
    bench.printer.Status().paperOut = true;
    bench.interpreter.CheckAutoStatus();
    EXPECT_TRUE(bench.replies.empty());
    bench.Feed(Hex("1d 61 0f"));
    EXPECT_EQ(bench.replies, (std::vector<std::uint8_t>{0x18, 0, 0x0c, 0}));
    bench.replies.clear();
    bench.printer.Status().recoverableError = true;
    bench.interpreter.CheckAutoStatus();
    EXPECT_EQ(bench.replies, (std::vector<std::uint8_t>{0x18, 0x40, 0x0c, 0}));

    // Off: nothing more.
    bench.replies.clear();
    bench.Feed(Hex("1d 61 00"));
    bench.printer.Status() = StatusFlags{};
    bench.interpreter.CheckAutoStatus();
    EXPECT_TRUE(bench.replies.empty());
}

TEST(Answers, RealTimeRequestsAndCommands)
{
    struct Case {
        const char* name;
        std::string stream;
        std::string reply;
        bool printed; // the text before the command reaches the paper
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"DLE EOT 5 is no status", "abc\n" + Hex("10 04 05"), "", true},
        {"DLE ENQ 2 drops the line waiting to print", "abc" + Hex("10 05 02") + "\n", "", false},
        {"DLE DC4 8 clears the buffers", "abc" + Hex("10 14 08 01 03 14 01 06 02 08") + "\n", "\x37\x25\0"s, false},
        {"DLE DC4 8 with other bytes is no clearing", "abc" + Hex("10 14 08 01 03 14 01 06 02 07") + "\n", "", true},
        {"DLE DC4 7 1 sends the status", "abc\n" + Hex("10 14 07 01"), "\x14\0\0\0"s, true},
    };
    for (const auto& c : cases) {
        Bench bench;
        bench.Feed(c.stream);
        EXPECT_EQ(Replies(bench), c.reply) << c.name;
        bench.printer.Flush();
        EXPECT_EQ(bench.receipts.size(), c.printed ? 1u : 0u) << c.name;
    }

    // DLE ENQ 1 recovers from a recoverable error (the cutter's too); DLE DC4 1 pulses the drawer.
    Bench bench;
    bench.printer.Status().recoverableError = true;
    bench.printer.Status().cutterError = true;
    bench.Feed(Hex("10 05 01 10 14 01 01 03 10 04 03"));
    EXPECT_EQ(bench.replies, (std::vector<std::uint8_t>{0x12}));
    EXPECT_TRUE(bench.printer.Status().drawerOpen);
    EXPECT_EQ(bench.printer.Recorded()["drawerPulses"].back(), (json{{"pin", 5}, {"onMs", 300}, {"offMs", 300}}));
}

TEST(Profiles, ShippedByNameOthersFromAFile)
{
    std::string error;
    ASSERT_TRUE(LoadProfile("vp58", error));
    EXPECT_EQ(LoadProfile("vp58", error)->paperDots, 384);
    EXPECT_FALSE(LoadProfile("no-such-printer", error));
    EXPECT_NE(error.find("no profile named no-such-printer"), std::string::npos);

    quorlin::test::TempDir dir;
    std::ofstream(dir / "mine.json")
        << R"({"paper": 58, "model": "BENCH-58", "firmware": "9.9", "codeTables": [0, 16]})";
    const auto mine = LoadProfile((dir / "mine.json").string(), error);
    ASSERT_TRUE(mine) << error;
    EXPECT_EQ(mine->model, "BENCH-58");
    EXPECT_EQ(mine->paperDots, 384);
    EXPECT_EQ(mine->maker, "Quorlin"); // not given: the default's
    EXPECT_EQ(mine->codeTables, (std::vector<int>{0, 16}));

    for (const char* bad : {R"({"modelId": 300})", R"({"paper": 76})", R"({"colour": "red"})", "[1, 2]"}) {
        std::ofstream(dir / "bad.json") << bad;
        EXPECT_FALSE(LoadProfile((dir / "bad.json").string(), error)) << bad;
    }
}

} // namespace
} // namespace quorlin::vprinter::test
