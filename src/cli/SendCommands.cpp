// Sending typed text and files.
#include "cli/Command.h"
#include "cli/LinkOptions.h"
#include "console/Settings.h"

#include <string>

namespace quorlin::cli {
namespace {

struct SendRequest {
    LinkOptions link;
    std::optional<std::string> text;
    std::optional<std::string> file;
};

// Parses the arguments of `send`; an empty `error` means success.
SendRequest ParseSend(const Args& args, std::string& error)
{
    SendRequest r;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
        const std::string_view arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--file") {
            if (i + 1 >= args.size())
                error = "--file needs a path";
            else
                r.file = std::string(args[++i]);
        } else if (optionsEnded || !arg.starts_with("--")) {
            if (r.text)
                error = "send takes one TEXT (quote it when it has blanks)";
            r.text = std::string(arg);
        } else if (TakeLinkOption(args, i, r.link, error) == OptionResult::NotMine) {
            error = "unknown option '" + std::string(arg) + "'";
        }
    }
    if (error.empty() && r.text.has_value() == r.file.has_value())
        error = "send needs either TEXT or --file PATH";
    return r;
}

int RunSend(const Args& args)
{
    std::string error;
    const SendRequest request = ParseSend(args, error);
    if (!error.empty())
        return UsageError(error);

    std::string bytes;
    if (request.file) {
        bool ok = false;
        bytes = ReadFileBytes(*request.file, &ok);
        if (!ok)
            return UsageError("cannot read '" + *request.file + "'");
    } else {
        bytes = *request.text; // UTF-8 as typed
    }
    if (!ConfigureLink(request.link, error))
        return UsageError(error);
    return FinishSend(SendData(bytes));
}

const CommandGroup kSend{
    {"send", "send [LINK OPTIONS] TEXT | --file PATH", "send text (UTF-8) or a file's bytes in one block", RunSend},
};

} // namespace
} // namespace quorlin::cli
