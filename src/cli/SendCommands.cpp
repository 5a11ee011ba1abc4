// Sending typed text and files, with the composer's rules: input code page, hexadecimal
// input, repetitions with numbering and a time stamp.
#include "cli/Command.h"
#include "cli/LinkOptions.h"
#include "console/CodePage.h"
#include "console/Composer.h"
#include "console/Settings.h"

#include <charconv>
#include <ctime>
#include <string>

namespace quorlin::cli {
namespace {

struct SendRequest {
    LinkOptions link;
    std::optional<std::string> text;
    std::optional<std::string> file;
    bool hex = false;
    std::optional<int> codePage;
    int repeat = 1;
    bool number = false;
    bool stamp = false;
};

std::optional<int> ParseInt(std::string_view text, int min)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min)
        return std::nullopt;
    return value;
}

// The options of `send` besides the link options; false when args[i] is none of them.
bool TakeSendOption(const Args& args, std::size_t& i, SendRequest& r, std::string& error)
{
    const std::string_view arg = args[i];
    const auto value = [&]() -> std::optional<std::string_view> {
        if (i + 1 >= args.size()) {
            error = std::string(arg) + " needs a value";
            return std::nullopt;
        }
        return args[++i];
    };
    if (arg == "--hex" || arg == "--number" || arg == "--stamp") {
        (arg == "--hex" ? r.hex : arg == "--number" ? r.number : r.stamp) = true;
    } else if (arg == "--file") {
        if (const auto v = value())
            r.file = std::string(*v);
    } else if (arg == "--codepage" || arg == "--repeat") {
        const auto v = value();
        const auto n = v ? ParseInt(*v, 0) : std::nullopt;
        if (v && !n)
            error = std::string(arg) + " needs a whole number, not '" + std::string(*v) + "'";
        if (n)
            (arg == "--repeat" ? r.repeat : r.codePage.emplace()) = *n;
    } else {
        return false;
    }
    return true;
}

// Parses the arguments of `send`; an empty `error` means success.
SendRequest ParseSend(const Args& args, std::string& error)
{
    SendRequest r;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
        const std::string_view arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (optionsEnded || !arg.starts_with("--")) {
            if (r.text)
                error = "send takes one TEXT (quote it when it has blanks)";
            r.text = std::string(arg);
        } else if (!TakeSendOption(args, i, r, error) &&
                   TakeLinkOption(args, i, r.link, error) == OptionResult::NotMine) {
            error = "unknown option '" + std::string(arg) + "'";
        }
    }
    if (error.empty() && r.text.has_value() == r.file.has_value())
        error = "send needs either TEXT or --file PATH";
    return r;
}

// The block one repetition sends: a file's bytes as they are, text as UTF-8 or converted with
// --codepage, or either read as hexadecimal byte values. Empty `error` means success.
std::string BuildBlock(const SendRequest& r, std::string& error)
{
    std::string input;
    if (r.file) {
        bool ok = false;
        input = ReadFileBytes(*r.file, &ok);
        if (!ok)
            error = "cannot read '" + *r.file + "'";
    } else {
        input = *r.text;
    }
    if (!error.empty())
        return {};
    if (r.hex) {
        std::string bytes = ParseHex(input);
        if (bytes.empty())
            error = "Hexadecimal character input Error!";
        return bytes;
    }
    if (r.file || !r.codePage)
        return input; // UTF-8 as typed
    auto bytes = EncodeCodePage(*r.codePage, input);
    if (!bytes)
        error = "code page " + std::to_string(*r.codePage) + " cannot be converted on this system";
    return bytes.value_or(std::string());
}

std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

int RunSend(const Args& args)
{
    std::string error;
    const SendRequest request = ParseSend(args, error);
    Repetition plan;
    if (error.empty())
        plan.block = BuildBlock(request, error);
    if (error.empty())
        ConfigureLink(request.link, error);
    if (!error.empty())
        return UsageError(error);
    plan.count = request.repeat;
    plan.numbering = request.number;
    if (request.stamp)
        plan.stamp = LocalTimeText();
    bool allSent = true;
    RunRepetitions(
        plan, [&](std::string_view bytes) { allSent = SendData(bytes) && allSent; }, [] {});
    return FinishSend(allSent);
}

const CommandGroup kSend{
    {"send", "send [LINK OPTIONS] [SEND OPTIONS] TEXT | --file PATH",
     "send text (UTF-8) or a file's bytes; send options: --hex (byte values), --codepage N (Windows code page for "
     "TEXT), --repeat N, --number (\"No.k\" before each), --stamp (the time after each)",
     RunSend},
};

} // namespace
} // namespace quorlin::cli
