#pragma once

#include "preview/CommandWords.h"

#include <Bitmap.h>
#include <Printer.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A job seen before it prints: its bytes go through the virtual printer's interpreter (the same
// code that judges the tool in the tests, never used to build bytes), which gives the paper
// between the cuts and the list of commands in words. Nothing here talks to a printer.
//
// The picture of a very long job is bounded: rendering stops once the paper reaches
// Limits::pictureDots (or the job reaches Limits::commands commands); later bytes are counted but
// not rendered, and the summary says so. Previewing a job of any size therefore takes bounded
// time and memory.
namespace quorlin::preview {

inline constexpr int kDotsPerMm = 8;
inline constexpr int kPaper58Dots = 384;
inline constexpr int kPaper80Dots = 576;

// The paper of a printer class of the main window (0 POS-58, 1 POS-76, 2 POS-80): the 76 mm class
// has the 80 mm head width.
int PaperDotsForClass(int printerClass);

// The printer languages (its stored double-byte character set), as the printer numbers them.
inline constexpr std::array<std::string_view, 5> kPrinterLanguages{"simplified", "traditional", "korean", "japanese",
                                                                   "english"};
// The language a printer needs to print text of a Windows code page: 936 Simplified Chinese, 950
// Traditional Chinese, 949 Korean, 932 Japanese, any other a single-byte table (English).
int PrinterLanguageForCodePage(int codePage);

// The printer the job is previewed on; otherwise it starts as after switching on at factory
// settings, with no logos stored.
struct Setup {
    int paperDots = kPaper80Dots;
    int language = 0; // position in kPrinterLanguages
};

// The band under each slip in the picture, with its cut mark.
inline constexpr int kCutBandDots = 40;

struct Limits {
    int pictureDots = 32000;         // picture rows, cut bands included (4 m); viewers show no taller
    std::uint64_t commands = 200000; // commands interpreted
    std::size_t listed = 2000;       // lines kept in the command list
    std::size_t chunk = 4096;        // bytes fed between two looks at the limits
    vprinter::PaperLimits paper;     // the printer's longest receipt and page
};

// One piece of paper: what was printed from one cut to the next.
struct Slip {
    vprinter::Bitmap image; // empty for a cut with nothing printed before it
    std::string ending;     // "full cut", "partial cut", "paper limit", or "not cut" at the end
    bool kept = true;       // false past the picture's limit: counted, not drawn
};

enum class StopReason { None, PaperLimit, CommandLimit, Cancelled };

struct JobPreview {
    int paperDots = kPaper80Dots;
    int pictureDots = Limits{}.pictureDots; // the limit the preview was made with
    std::uint64_t bytes = 0;                // the whole job
    std::uint64_t renderedBytes = 0;        // the part the picture and the list show
    std::vector<Slip> slips;                // the slips kept for the picture, in order
    int receipts = 0;                       // slips with paper (also those past the picture's limit)
    int cuts = 0;
    std::int64_t paperDotsUsed = 0; // paper length of all slips
    std::vector<CommandLine> commands;
    std::uint64_t commandCount = 0;     // commands interpreted
    std::uint64_t unlistedCommands = 0; // past Limits::listed
    StopReason stopped = StopReason::None;

    double PaperMm() const { return static_cast<double>(paperDotsUsed) / kDotsPerMm; }
};

// Feeds a job piece by piece. Not thread-safe; one job per object.
class Previewer {
public:
    explicit Previewer(Setup setup, Limits limits = {});
    ~Previewer();
    Previewer(const Previewer&) = delete;
    Previewer& operator=(const Previewer&) = delete;

    // The next bytes of the job. Once a limit has stopped the rendering, bytes are only counted.
    void Feed(std::span<const std::uint8_t> bytes);
    bool Stopped() const;
    // The end of the job: paper still in the printer becomes a last slip ("not cut"), a command
    // the job ends inside is listed as such.
    JobPreview Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A whole job in memory. `cancel`, asked between pieces, ends the rendering early (Cancelled).
JobPreview PreviewBytes(std::span<const std::uint8_t> bytes, Setup setup, Limits limits = {},
                        const std::function<bool()>& cancel = {});
// A job from a stream (a file or standard input), read piece by piece. nullopt with `error` set
// when reading fails.
std::optional<JobPreview> PreviewStream(std::FILE* stream, Setup setup, std::string& error, Limits limits = {});
std::optional<JobPreview> PreviewFile(const std::filesystem::path& file, Setup setup, std::string& error,
                                      Limits limits = {});

// One line in the current interface language: "1234 bytes, 2 receipts, 85.0 mm of paper, 2 cuts",
// and what a limit left out.
std::string Summary(const JobPreview& preview);

} // namespace quorlin::preview
