// Sending typed text and files, with the composer's rules: input code page, hexadecimal
// input, repetitions with numbering and a time stamp.
#include "cli/Command.h"
#include "cli/LinkOptions.h"
#include "cli/StatusCheck.h"
#include "console/CodePage.h"
#include "console/Composer.h"
#include "console/MainSettings.h"
#include "link/PrinterJobs.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

namespace quorlin::cli {
namespace {

std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string ReadStandardInput()
{
    std::string bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        bytes.append(buffer, n);
    if (std::ferror(stdin))
        throw UsageError("cannot read standard input");
    return bytes;
}

// Where the block comes from: TEXT, --file PATH, --file - or standard input when it is no terminal.
struct Input {
    std::optional<std::string> text;  // typed text (UTF-8) or standard input read whole
    std::shared_ptr<FileSource> file; // a regular file, streamed
    bool fromStandardInput = false;
};

Input TakeInput(const Arguments& args)
{
    const auto file = args.Value("--file");
    const auto& positional = args.Positional();
    if (positional.size() > 1)
        throw UsageError("send takes one TEXT (quote it when it has blanks)");
    if (file && !positional.empty())
        throw UsageError("send takes TEXT or --file, not both");
    Input input;
    if (!positional.empty()) {
        input.text = positional[0];
    } else if (file && *file != "-") {
        std::string why;
        input.file = jobs::OpenFileForSending(*file, why);
        if (!input.file)
            throw UsageError("cannot send '" + *file + "': " + why);
        if (input.file->Size() == 0)
            throw UsageError("'" + *file + "' is empty; nothing to send");
    } else if (file || !::isatty(STDIN_FILENO)) {
        input.fromStandardInput = true;
        std::string why;
        // A file redirected to standard input streams like any file; a pipe is read whole.
        input.file = jobs::OpenFileForSending("/dev/stdin", why);
        if (!input.file)
            input.text = ReadStandardInput();
        else if (input.file->Size() == 0)
            throw UsageError("standard input is empty; nothing to send");
    } else {
        throw UsageError("send needs TEXT, --file PATH or data on standard input");
    }
    if (input.text && input.text->empty())
        throw UsageError(input.fromStandardInput ? "standard input is empty; nothing to send"
                                                 : "the text is empty; nothing to send");
    return input;
}

// The block: hexadecimal values (of the text or the file), typed text in the code page, or bytes
// as they are (files and standard input).
Repetition BuildPlan(const Arguments& args, Input& input)
{
    Repetition plan;
    if (args.Has("--hex")) {
        std::string source = input.text ? *input.text : std::string();
        if (input.file) {
            source.resize(input.file->Size());
            std::size_t at = 0;
            while (const auto piece = input.file->Next()) {
                if (piece->empty())
                    break;
                std::copy(piece->begin(), piece->end(), source.begin() + static_cast<std::ptrdiff_t>(at));
                at += piece->size();
            }
            input.file.reset();
        }
        plan.block = ParseHex(source);
        if (plan.block.empty())
            throw UsageError("Hexadecimal character input Error!");
    } else if (input.text && !input.fromStandardInput) {
        const int codePage = args.Int("--codepage", 0, 65535, LoadMainSettings().codePage);
        auto bytes = EncodeCodePage(codePage, *input.text);
        if (!bytes)
            throw UsageError("code page " + std::to_string(codePage) + " cannot be converted on this system");
        plan.block = std::move(*bytes);
    } else if (input.text) {
        plan.block = std::move(*input.text);
    }
    plan.count = args.Int("--repeat", 1, 1000000, 1);
    plan.numbering = args.Has("--number");
    if (args.Has("--stamp"))
        plan.stamp = LocalTimeText();
    return plan;
}

int RunSend(const Arguments& args)
{
    Input input = TakeInput(args);
    Repetition plan = BuildPlan(args, input);
    const EffectiveLink link = ResolveLink(args);
    if (args.Has("--check-status"))
        if (const int ready = CheckPrinterReady(link, args); ready != kExitOk)
            return ready;
    return RunPrinterJob(link, args, jobs::SendRepetitions(std::move(plan), std::move(input.file)));
}

const CommandGroup kSend{{
    "send",
    "[OPTIONS] [TEXT]",
    "send text, hexadecimal bytes or a file's bytes",
    "Sends TEXT to the printer, converted with the Windows code page the window uses (Printer.ini "
    "[CodePage Select] CodePage, 936 when absent) unless --codepage says otherwise; or the bytes of a "
    "file as they are, in one block of any size; or, without TEXT and --file, whatever arrives on "
    "standard input when that is no terminal. Text that starts with a dash goes after --. The final "
    "status line of the link is printed on standard output.",
    {
        {"--file", "PATH", "send the bytes of PATH (- for standard input)"},
        {"--hex", "", "read TEXT or the file as hexadecimal byte values (\"1B 40 0A\")"},
        {"--codepage", "N", "Windows code page number for TEXT (default: Printer.ini, else 936)"},
        {"--repeat", "N", "send the block N times (default 1)"},
        {"--number", "", "send \"No.k\" before the k-th block"},
        {"--stamp", "", "send the date and time after each block"},
        {"--check-status", "", "ask the printer for its status first; refuse (exit 3) when it is not ready"},
    },
    true,
    RunSend,
}};

} // namespace
} // namespace quorlin::cli
