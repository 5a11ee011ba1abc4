#include "preview/Previewer.h"

#include "console/Translate.h"

#include <Interpreter.h>
#include <Printer.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quorlin::preview {

int PaperDotsForClass(int printerClass)
{
    return printerClass == 0 ? kPaper58Dots : kPaper80Dots;
}

int PrinterLanguageForCodePage(int codePage)
{
    switch (codePage) {
    case 936:
    case 54936:
        return 0;
    case 950:
        return 1;
    case 949:
        return 2;
    case 932:
        return 3;
    default:
        return 4;
    }
}

struct Previewer::State {
    explicit State(Setup setup, Limits l)
        : printer(setup.paperDots, l.paper), interpreter(printer, "preview", nullptr), limits(l)
    {
        // As a printer set to this language by its own setting block would be.
        printer.Stored()["language"] = setup.language;
        printer.Initialize();
        result.paperDots = setup.paperDots;
        result.pictureDots = l.pictureDots;
        printer.SetEventSink([this](const nlohmann::json& e) { OnEvent(e); });
        printer.SetReceiptSink([this](const vprinter::Receipt& r) { OnReceipt(r); });
    }

    void OnEvent(const nlohmann::json& e);
    void OnReceipt(const vprinter::Receipt& r);
    void SettleCut();
    void List(CommandLine line);
    std::int64_t PictureDots() const { return keptDots + printer.CurrentPaper().height; }

    vprinter::Printer printer;
    vprinter::Interpreter interpreter;
    Limits limits;
    JobPreview result;
    std::int64_t keptDots = 0; // picture rows of the slips kept, their bands included
    // A cut was read whose paper has not come: a cut with nothing printed before it leaves no
    // receipt, yet the picture shows it.
    std::string pendingCut;
};

void Previewer::State::SettleCut()
{
    if (pendingCut.empty())
        return;
    ++result.cuts;
    const bool kept = keptDots < limits.pictureDots;
    if (kept)
        keptDots += kCutBandDots;
    result.slips.push_back({vprinter::Bitmap(), std::move(pendingCut), kept});
    pendingCut.clear();
}

void Previewer::State::List(CommandLine line)
{
    auto& list = result.commands;
    // Once a command has been left out, none after it is listed: the list is the job's beginning.
    if (!list.empty() && result.unlistedCommands == 0) {
        CommandLine& last = list.back();
        if (last.Continues(line)) {
            last.Append(line);
            return;
        }
        if (last.SameAs(line)) {
            last.count += line.count;
            return;
        }
    }
    if (list.size() < limits.listed && result.unlistedCommands == 0)
        list.push_back(std::move(line));
    else
        result.unlistedCommands += line.count;
}

void Previewer::State::OnEvent(const nlohmann::json& e)
{
    SettleCut();
    CommandLine line = DescribeEvent(e);
    result.commandCount += line.count;
    const std::string cmd = e.value("cmd", "");
    if ((cmd == "GS V" || cmd == "ESC i" || cmd == "ESC m") && e.contains("cut"))
        pendingCut = e["cut"] == "full" ? "full cut" : "partial cut";
    List(std::move(line));
}

void Previewer::State::OnReceipt(const vprinter::Receipt& r)
{
    pendingCut.clear();
    ++result.receipts;
    if (r.ending.find("cut") != std::string::npos && r.ending != "not cut")
        ++result.cuts;
    result.paperDotsUsed += r.image.height;
    // Past the picture's limit a receipt is counted, not kept.
    if (keptDots >= limits.pictureDots) {
        result.slips.push_back({vprinter::Bitmap(), r.ending, false});
        return;
    }
    keptDots += r.image.height + kCutBandDots;
    result.slips.push_back({r.image, r.ending});
}

Previewer::Previewer(Setup setup, Limits limits) : m_state(std::make_unique<State>(setup, limits)) {}

Previewer::~Previewer() = default;

bool Previewer::Stopped() const
{
    return m_state->result.stopped != StopReason::None;
}

void Previewer::Feed(std::span<const std::uint8_t> bytes)
{
    State& s = *m_state;
    s.result.bytes += bytes.size();
    while (!bytes.empty() && !Stopped()) {
        const auto piece = bytes.first(std::min(bytes.size(), s.limits.chunk));
        s.interpreter.Feed(piece);
        s.result.renderedBytes += piece.size();
        bytes = bytes.subspan(piece.size());
        if (s.PictureDots() >= s.limits.pictureDots)
            s.result.stopped = StopReason::PaperLimit;
        else if (s.result.commandCount >= s.limits.commands)
            s.result.stopped = StopReason::CommandLimit;
    }
}

JobPreview Previewer::Finish()
{
    State& s = *m_state;
    if (!Stopped()) {
        // Commands that waited for a following byte are decided; one the job ends inside is listed.
        s.interpreter.EndOfData();
        s.interpreter.Reset();
    }
    s.printer.Flush();
    s.SettleCut();
    return std::exchange(s.result, JobPreview{});
}

JobPreview PreviewBytes(std::span<const std::uint8_t> bytes, Setup setup, Limits limits,
                        const std::function<bool()>& cancel)
{
    Previewer previewer(setup, limits);
    while (!bytes.empty() && !previewer.Stopped()) {
        if (cancel && cancel()) {
            JobPreview cancelled = previewer.Finish();
            cancelled.bytes += bytes.size();
            cancelled.stopped = StopReason::Cancelled;
            return cancelled;
        }
        const auto piece = bytes.first(std::min(bytes.size(), limits.chunk));
        previewer.Feed(piece);
        bytes = bytes.subspan(piece.size());
    }
    previewer.Feed(bytes); // counted only: a limit stopped the rendering
    return previewer.Finish();
}

std::optional<JobPreview> PreviewStream(std::FILE* stream, Setup setup, std::string& error, Limits limits)
{
    Previewer previewer(setup, limits);
    std::vector<std::uint8_t> buffer(256 * 1024);
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0;)
        previewer.Feed(std::span(buffer).first(n));
    if (std::ferror(stream)) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    return previewer.Finish();
}

std::optional<JobPreview> PreviewFile(const std::filesystem::path& file, Setup setup, std::string& error, Limits limits)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!stream) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    return PreviewStream(stream.get(), setup, error, limits);
}

std::string Summary(const JobPreview& p)
{
    const auto count = [](std::int64_t n, const char* one, const char* many) {
        return TranslateFormat(n == 1 ? one : many, static_cast<long long>(n));
    };
    std::string line = count(static_cast<std::int64_t>(p.bytes), "%lld byte", "%lld bytes") + ", " +
                       count(p.receipts, "%lld receipt", "%lld receipts") + ", " +
                       TranslateFormat("%.1f mm of paper", p.PaperMm()) + ", " + count(p.cuts, "%lld cut", "%lld cuts");
    const auto left = static_cast<long long>(p.bytes - p.renderedBytes);
    switch (p.stopped) {
    case StopReason::None:
        break;
    case StopReason::PaperLimit:
        line += "; " + TranslateFormat("the preview stops after %.1f m of paper: the last %lld bytes are not rendered",
                                       static_cast<double>(p.paperDotsUsed) / kDotsPerMm / 1000, left);
        break;
    case StopReason::CommandLimit:
        line += "; " + TranslateFormat("the preview stops after %lld commands: the last %lld bytes are not rendered",
                                       static_cast<long long>(p.commandCount), left);
        break;
    case StopReason::Cancelled:
        line += "; " + TranslateU8("the preview was cancelled");
        break;
    }
    return line;
}

} // namespace quorlin::preview
