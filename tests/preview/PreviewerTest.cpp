// The job preview: commands in words, slips between cuts with their marks, the limits that keep a
// huge job cheap, and the background previewer that only delivers the newest request.
#include "preview/Previewer.h"
#include "preview/BackgroundPreviewer.h"
#include "preview/PreviewPicture.h"
#include "support/Hex.h"
#include "support/TempDir.h"
#include "vprinter/VprinterTestUtil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace quorlin::preview {
namespace {

using namespace std::string_literals;

using quorlin::test::Hex;

JobPreview Preview(const std::string& bytes, Setup setup = {}, Limits limits = {})
{
    return PreviewBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), setup, limits);
}

std::vector<std::string> Lines(const JobPreview& p)
{
    std::vector<std::string> lines;
    for (const CommandLine& line : p.commands)
        lines.push_back(line.Text());
    return lines;
}

struct WordsCase {
    const char* hex;
    const char* line;
    CommandKind kind;
};

class CommandWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(CommandWords, NameWhatTheCommandDid)
{
    const JobPreview p = Preview(Hex(GetParam().hex));
    ASSERT_EQ(p.commands.size(), 1u) << testing::PrintToString(Lines(p));
    EXPECT_EQ(p.commands[0].Text(), GetParam().line);
    EXPECT_EQ(p.commands[0].kind, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandWords,
    ::testing::Values(
        WordsCase{"1d 56 00", "GS V cut", CommandKind::Done},
        WordsCase{"1d 56 42 00", "GS V partial cut", CommandKind::Done},
        WordsCase{"1d 56 41 20", "GS V cut, after feeding 32 dots", CommandKind::Done},
        WordsCase{"1b 69", "ESC i partial cut", CommandKind::Done},
        WordsCase{"1b 45 01", "ESC E bold on", CommandKind::Done},
        WordsCase{"1b 45 00", "ESC E bold off", CommandKind::Done},
        WordsCase{"1b 21 38", "ESC ! bold on, double height, double width", CommandKind::Done},
        WordsCase{"1b 61 31", "ESC a align centre", CommandKind::Done},
        WordsCase{"1b 20 05", "ESC SP character spacing 5 dots", CommandKind::Done},
        WordsCase{"1d 21 11", "GS ! character size 2 × 2", CommandKind::Done},
        WordsCase{"1b 70 00 1e ff", "ESC p drawer pulse on pin 2, 60 ms", CommandKind::Done},
        WordsCase{"00 00 00", "NUL × 3", CommandKind::Done}, WordsCase{"0a 0a", "LF × 2", CommandKind::Done},
        WordsCase{"1b 99", "unknown ESC 99", CommandKind::Unknown},
        WordsCase{"1d fe", "unknown GS FE", CommandKind::Unknown},
        WordsCase{"1b 4c", "ESC L page mode", CommandKind::Done},
        WordsCase{"1b 54 31", "ESC T print direction bottom to top", CommandKind::Done},
        WordsCase{"1b 57 00 00 00 00 00 08 00 01", "ESC W page area 2048 × 256 dots at 0, 0, cut to 576 × 256 dots",
                  CommandKind::Done},
        WordsCase{"1b 5c 00 ff", "ESC \\ move -256 dots, beyond the print area: ignored", CommandKind::Done},
        WordsCase{"1d 24 10 00", "GS $ vertical position 16 dots, page mode only: ignored", CommandKind::Done},
        WordsCase{"1b 44 08 10 00", "ESC D tab stops at 96, 192 dots", CommandKind::Done},
        WordsCase{"1b 52 02", "ESC R international characters 2 (Germany)", CommandKind::Done},
        WordsCase{"0c", "FF — no effect in standard mode", CommandKind::Noted},
        WordsCase{"01", "unknown byte 01", CommandKind::Unknown},
        WordsCase{"1b 34 01", "ESC 4 italic — not a command of this printer, no effect", CommandKind::Noted},
        WordsCase{"1d 28 6b 03 00 30 41 00", "GS ( k PDF417 columns automatic", CommandKind::Done},
        WordsCase{"1d 28 6b 05 00 36 42 31 08 12", "GS ( k DataMatrix rectangle, 8 × 18 modules", CommandKind::Done},
        WordsCase{"1d 28 6b 03 00 35 51 30", "GS ( k Aztec symbol — error: no data stored", CommandKind::Error},
        WordsCase{"1d 28 48 06 00 30 30 41 42 43 44", "GS ( H process ID \"ABCD\"", CommandKind::Done},
        WordsCase{"1d 61 01", "GS a automatic status on", CommandKind::Done},
        WordsCase{"10 14 08 01 03 14 01 06 02 08", "DLE DC4 clear buffers", CommandKind::Done},
        WordsCase{"1b 74 63",
                  "ESC t code table 99 (PC437) — a table this printer does not have; "
                  "printed as table 0",
                  CommandKind::Noted},
        WordsCase{"1c 53 04 08", "FS S character spacing 4 dots left, 8 dots right", CommandKind::Done},
        WordsCase{"1c 43 30", "FS C code system JIS", CommandKind::Done},
        WordsCase{"1c 28 41 02 00 30 01", "FS ( A font B — drawn in font A", CommandKind::Noted},
        WordsCase{"1c 70 01 00", "FS p print NV logo 1 — error: no such NV logo", CommandKind::Error},
        WordsCase{"1d 76 30 00 01", "… 1d 76 30 00 01 — error: the job ends inside this command", CommandKind::Error}),
    [](const ::testing::TestParamInfo<WordsCase>& info) {
        std::string name = "bytes_";
        for (const char c : std::string(info.param.hex))
            if (c != ' ')
                name += c;
        return name;
    });

// Every two-dimensional symbol is drawn: none is listed as left out.
TEST(Previewer, TwoDimensionalSymbolsAreAllDrawn)
{
    using vprinter::test::SymbolFunction;
    const std::string job = SymbolFunction(48, 65, "\x02") + SymbolFunction(48, 80, "0PDF417") +
                            SymbolFunction(48, 81, "0") + SymbolFunction(50, 65, "4") +
                            SymbolFunction(50, 80, "0MaxiCode") + SymbolFunction(50, 81, "0") +
                            SymbolFunction(51, 80, "0H0950110153000") + SymbolFunction(51, 81, "0") +
                            SymbolFunction(52, 80, "00B590123412345") + SymbolFunction(52, 80, "01A(10)AB12") +
                            SymbolFunction(52, 81, "0") + SymbolFunction(53, 80, "0Aztec") +
                            SymbolFunction(53, 81, "0") + SymbolFunction(54, 80, "0DataMatrix") +
                            SymbolFunction(54, 81, "0") + Hex("1d 56 00");
    const JobPreview p = Preview(job);
    for (const CommandLine& line : p.commands)
        EXPECT_EQ(line.kind, CommandKind::Done) << line.Text();
    EXPECT_EQ(p.commands.size(), 16u) << testing::PrintToString(Lines(p));
    ASSERT_EQ(p.slips.size(), 1u);
    EXPECT_GT(p.slips[0].image.height, 500) << "six symbols on the slip";
}

TEST(Previewer, TextRunsAreOneLineAndRepeatsAreCounted)
{
    Limits limits;
    limits.chunk = 3; // the run arrives in pieces
    const JobPreview p = Preview("Hello world\n\n\n" + Hex("1b 45 01 1b 45 01") + "x", {}, limits);
    EXPECT_EQ(Lines(p), (std::vector<std::string>{"\"Hello world\"", "LF × 3", "ESC E bold on × 2", "\"x\""}));
}

TEST(Previewer, SlipsEndAtEachCut)
{
    const JobPreview p = Preview("A\n" + Hex("1d 56 00") + "B\n" + Hex("1d 56 01") + Hex("1d 56 00") + "C\n");
    ASSERT_EQ(p.slips.size(), 4u);
    EXPECT_EQ(p.slips[0].ending, "full cut");
    EXPECT_EQ(p.slips[1].ending, "partial cut");
    EXPECT_EQ(p.slips[2].ending, "full cut"); // nothing printed since the partial cut
    EXPECT_TRUE(p.slips[2].image.Empty());
    EXPECT_EQ(p.slips[3].ending, "not cut");
    EXPECT_EQ(p.receipts, 3);
    EXPECT_EQ(p.cuts, 3);
    EXPECT_EQ(p.paperDotsUsed, 3 * 30); // one line of 24-dot text and 30 dots of line spacing each
    EXPECT_EQ(Summary(p), "15 bytes, 3 receipts, 11.2 mm of paper, 3 cuts");
}

// Dots in the cut line's row of the band under the first slip.
std::pair<bool, bool> CutLine(const vprinter::Bitmap& picture, int bandTop)
{
    const int row = bandTop + 12;
    int left = 0;
    for (int x = 0; x < picture.width / 4; ++x)
        left += picture.Get(x, row);
    return {left > 0, picture.Get(picture.width / 2, row) || picture.Get(picture.width / 2 + 3, row)};
}

TEST(PreviewPicture, StacksSlipsWithTheirCutMarks)
{
    const JobPreview p = Preview(Hex("1b 21 30") + "X\n" + Hex("1d 56 00") + "Y\n" + Hex("1d 56 01"));
    const vprinter::Bitmap picture = StackSlips(p);
    ASSERT_EQ(picture.width, kPaper80Dots);
    const int first = p.slips[0].image.height;
    ASSERT_EQ(picture.height, first + p.slips[1].image.height + 2 * kCutBandDots);
    // The slip itself as printed, then a full cut across, then a partial cut with its middle standing.
    for (int y = 0; y < first; ++y)
        for (int x = 0; x < picture.width; ++x)
            ASSERT_EQ(picture.Get(x, y), p.slips[0].image.Get(x, y)) << x << "," << y;
    EXPECT_EQ(CutLine(picture, first), std::pair(true, true));
    EXPECT_EQ(CutLine(picture, first + kCutBandDots + p.slips[1].image.height), std::pair(true, false));

    const JobPreview narrow = Preview("X\n", {kPaper58Dots});
    EXPECT_EQ(StackSlips(narrow).width, kPaper58Dots);
    // A job that prints nothing still gets a picture: blank paper saying so.
    const vprinter::Bitmap blank = StackSlips(Preview(Hex("1b 70 00 1e ff")));
    EXPECT_EQ(blank.width, kPaper80Dots);
    EXPECT_GT(blank.height, 0);
}

TEST(PreviewPicture, PngHoldsThePicture)
{
    test::TempDir dir;
    const JobPreview p = Preview("Total 12.50\n" + Hex("1d 56 00"));
    std::string error;
    ASSERT_TRUE(WritePreviewPng(p, dir / "p.png", error)) << error;
    const auto read = vprinter::ReadPng(dir / "p.png");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->dots, StackSlips(p).dots);
    EXPECT_FALSE(WritePreviewPng(p, dir / "no" / "p.png", error));
    EXPECT_FALSE(error.empty());
}

TEST(Previewer, PositioningPageModeAndCodeTablesAreAllDrawn)
{
    // Everything here is drawn: no line of the list is noted, unknown or an error.
    const std::string job =
        Hex("1b 40 1b 61 01") + "Title\n" + Hex("1b 61 00 1b 44 08 10 00") + "a\tb\tc" + Hex("1b 24 40 01") + "9.50" +
        Hex("1b 5c f0 ff") + "x\n" + Hex("1d 4c 10 00 1d 57 00 02") + "margin\n" +
        Hex("1c 2e 1b 74 01 98 95 99 b1 0a") + Hex("1b 52 02 40 0a 1b 52 00") +
        Hex("1b 4c 1b 57 00 00 00 00 40 02 c8 00") + "up" + Hex("1b 54 01") + "side" + Hex("1b 54 02") + "down" +
        Hex("1b 54 03") + "turned" + Hex("1b 54 00 1d 24 64 00 1d 5c f6 ff 1b 24 20 00") + "here" +
        Hex("1b 0c 18 1b 57 00 00 00 00 40 00 40 00") + "small" + Hex("0c 1b 4c 1b 53") + "end\n" + Hex("1d 56 00");
    const JobPreview p = Preview(job);
    for (const CommandLine& line : p.commands)
        EXPECT_EQ(line.kind, CommandKind::Done) << line.Text();
    EXPECT_EQ(p.receipts, 1);
    EXPECT_EQ(p.slips.at(0).ending, "full cut");
}

TEST(Previewer, PrinterLanguageDecidesTheDoubleByteText)
{
    const std::string big5 = Hex("c1 63 c5 e9"); // 繁體 in Big5
    EXPECT_EQ(Lines(Preview(big5, {kPaper80Dots, PrinterLanguageForCodePage(950)})),
              std::vector<std::string>{"\"繁體\""});
    EXPECT_NE(Lines(Preview(big5, {kPaper80Dots, PrinterLanguageForCodePage(936)})),
              std::vector<std::string>{"\"繁體\""});
    EXPECT_EQ(Lines(Preview(Hex("d6 d0 ce c4"), {kPaper80Dots, PrinterLanguageForCodePage(936)})),
              std::vector<std::string>{"\"中文\""});
}

TEST(Previewer, LimitsStopTheRenderingAndSaySo)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\n";
    Limits limits;
    limits.pictureDots = 300;
    limits.chunk = 16;
    const JobPreview paper = Preview(text, {}, limits);
    EXPECT_EQ(paper.stopped, StopReason::PaperLimit);
    EXPECT_EQ(paper.bytes, text.size());
    EXPECT_LT(paper.renderedBytes, text.size() / 4);
    EXPECT_GE(paper.paperDotsUsed, 300);
    EXPECT_LT(StackSlips(paper).height, 300 + 3 * kCutBandDots);
    EXPECT_NE(Summary(paper).find("the preview stops after 0.0 m of paper: the last " +
                                  std::to_string(paper.bytes - paper.renderedBytes) + " bytes are not rendered"),
              std::string::npos)
        << Summary(paper);

    // Cut marks take room in the picture as well: a job of nothing but cuts stops too.
    std::string cuts;
    for (int i = 0; i < 10000; ++i)
        cuts += Hex("1d 56 00");
    const JobPreview onlyCuts = Preview(cuts);
    EXPECT_EQ(onlyCuts.stopped, StopReason::PaperLimit);
    EXPECT_LE(StackSlips(onlyCuts).height, Limits{}.pictureDots + 2 * kCutBandDots);

    std::string toggles;
    for (int i = 0; i < 500; ++i)
        toggles += Hex(i % 2 ? "1b 45 01" : "1b 45 00");
    limits = Limits{};
    limits.commands = 50;
    limits.chunk = 30;
    limits.listed = 20;
    const JobPreview commands = Preview(toggles, {}, limits);
    EXPECT_EQ(commands.stopped, StopReason::CommandLimit);
    EXPECT_LT(commands.commandCount, 100u);
    EXPECT_EQ(commands.commands.size(), 20u);
    EXPECT_EQ(commands.commands.size() + commands.unlistedCommands, commands.commandCount);
}

TEST(Previewer, CancelEndsEarly)
{
    const std::string text(100000, 'x');
    int asked = 0;
    const JobPreview p = PreviewBytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), {},
                                      {}, [&] { return ++asked > 2; });
    EXPECT_EQ(p.stopped, StopReason::Cancelled);
    EXPECT_EQ(p.bytes, text.size());
    EXPECT_LT(p.renderedBytes, text.size());
}

TEST(BackgroundPreviewer, DeliversOnlyTheNewestRequest)
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<BackgroundPreviewer::Result> results;
    BackgroundPreviewer previewer([&](BackgroundPreviewer::Result r) {
        const std::lock_guard lock(mutex);
        results.push_back(std::move(r));
        arrived.notify_all();
    });
    std::string longJob;
    for (int i = 0; i < 2000; ++i)
        longJob += "a long job that is replaced before it is drawn\n";
    previewer.Request(longJob, {});
    const std::uint64_t last = previewer.Request("short\n" + Hex("1d 56 00"), {kPaper58Dots});
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(60), [&] { return !results.empty(); }));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].ticket, last);
    EXPECT_EQ(results[0].preview.cuts, 1);
    EXPECT_EQ(results[0].picture.width, kPaper58Dots);
}

} // namespace
} // namespace quorlin::preview
