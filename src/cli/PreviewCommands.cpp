// A job seen before it prints: any ESC/POS file drawn as the printer would print it.
#include "cli/PreviewOutput.h"

#include "console/MainSettings.h"
#include "preview/PreviewPicture.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace quorlin::cli {

preview::Setup PreviewSetup(const Arguments& args)
{
    const MainSettings settings = LoadMainSettings();
    preview::Setup setup{preview::PaperDotsForClass(settings.printerSelect),
                         preview::PrinterLanguageForCodePage(settings.codePage)};
    if (const auto paper = args.Value("--paper")) {
        if (*paper != "58" && *paper != "80")
            throw UsageError("bad value '" + *paper + "' for --paper: expected 58 or 80");
        setup.paperDots = *paper == "58" ? preview::kPaper58Dots : preview::kPaper80Dots;
    }
    if (const auto language = args.Value("--language")) {
        const auto& names = preview::kPrinterLanguages;
        const auto it = std::find(names.begin(), names.end(), *language);
        if (it == names.end())
            throw UsageError("bad value '" + *language +
                             "' for --language: expected simplified, traditional, korean, japanese or english");
        setup.language = static_cast<int>(it - names.begin());
    }
    return setup;
}

void CheckPreviewFile(const std::filesystem::path& png)
{
    if (png.empty())
        throw UsageError("the preview needs a picture file name (FILE.png)");
    std::error_code ec;
    if (std::filesystem::is_directory(png, ec))
        throw UsageError("'" + png.string() + "' is a folder; the preview needs a picture file name");
    const auto folder = png.parent_path().empty() ? std::filesystem::path(".") : png.parent_path();
    if (!std::filesystem::is_directory(folder, ec))
        throw UsageError("cannot write '" + png.string() + "': there is no folder '" + folder.string() + "'");
}

int WritePreview(const preview::JobPreview& p, const std::filesystem::path& png, bool listCommands)
{
    std::string error;
    if (!preview::WritePreviewPng(p, png, error)) {
        PrintError("cannot write the preview '" + png.string() + "': " + error);
        return kExitFailed;
    }
    std::printf("%s\n", preview::Summary(p).c_str());
    if (listCommands) {
        for (const preview::CommandLine& line : p.commands)
            std::printf("  %s\n", line.Text().c_str());
        if (p.unlistedCommands > 0)
            std::printf("  ... %llu more\n", static_cast<unsigned long long>(p.unlistedCommands));
    }
    std::fflush(stdout);
    return kExitOk;
}

namespace {

int RunPreview(const Arguments& args)
{
    args.ExpectPositional(1, "one job file (JOB.bin, or - for standard input)");
    const std::string job = args.Positional()[0];
    const auto png = args.Value("-o");
    if (!png)
        throw UsageError("preview needs -o FILE.png");
    CheckPreviewFile(*png);
    const preview::Setup setup = PreviewSetup(args);
    std::string error;
    const auto p = job == "-" ? preview::PreviewStream(stdin, setup, error) : preview::PreviewFile(job, setup, error);
    if (!p)
        throw UsageError("cannot read '" + job + "': " + error);
    return WritePreview(*p, *png, args.Has("--commands"));
}

const CommandGroup kPreview{{
    "preview",
    "JOB.bin -o FILE.png [--paper 58|80] [--language NAME] [--commands]",
    "draw an ESC/POS job as the printer would print it; nothing is sent",
    "Reads the ESC/POS bytes of JOB.bin (- for standard input), as any software would send them to the "
    "printer, and draws what the printer would print into FILE.png: every receipt from cut to cut, one "
    "below the other, each followed by its cut mark, as wide as the paper (58 mm: 384 dots, 80 mm: 576 "
    "dots, 8 dots a millimetre). The printer starts as after switching on, with no logos stored, set to "
    "the language that text in the code page of Printer.ini needs (936: simplified) unless --language "
    "says otherwise. Prints "
    "one line on standard output: bytes, receipts, paper length and cuts. Commands the printer only "
    "records (user-defined characters, ...) and unknown bytes are listed with --commands. The picture stops "
    "after 4 m of paper; the summary tells what it leaves out. Every command that sends takes --preview "
    "FILE.png to draw its own bytes the same way instead of sending them.",
    {
        {"-o", "FILE.png", "the picture to write"},
        {"--paper", "58|80", "paper width in mm (default: the printer class in Printer.ini)"},
        {"--language", "NAME", "the printer's language: simplified, traditional, korean, japanese, english"},
        {"--commands", "", "list the commands found, one a line, after the summary"},
    },
    false,
    RunPreview,
}};

} // namespace
} // namespace quorlin::cli
