// quorlinctl: the command-line front end on the same core as the window.
// Exit status: 0 done, 1 a printer operation failed, 2 usage error or bad input (nothing sent),
// 3 the printer is not ready.

#include "cli/Command.h"
#include "cli/Completion.h"
#include "cli/LinkOptions.h"
#include "console/Log.h"
#include "console/Paths.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

namespace {

using namespace quorlin::cli;

void PrintUsage(std::FILE* out)
{
    std::fputs("usage: quorlinctl [LINK OPTIONS] COMMAND [OPTIONS] [ARGUMENTS]\n\ncommands:\n", out);
    for (const Command& c : Commands())
        std::fprintf(out, "  %-24.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                     static_cast<int>(c.summary.size()), c.summary.data());
    std::fputs("\n  --version                show the version\n"
               "  -h, --help               show this text; COMMAND --help shows a command's options\n\n"
               "link options (for commands that talk to a printer; default: the settings in Printer.ini):\n",
               out);
    for (const Option& o : LinkOptionSpecs()) {
        const std::string head = std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value));
        std::fprintf(out, "  %-24s %.*s\n", head.c_str(), static_cast<int>(o.help.size()), o.help.data());
    }
    std::fputs("\nexit status: 0 done, 1 a send failed, 2 bad input (nothing sent), 3 printer not ready\n", out);
}

int Run(const std::vector<std::string_view>& args)
{
    const std::size_t at = LeadingLinkOptions(args);
    const std::vector<std::string_view> leading(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(at));
    const std::string_view first = at < args.size() ? args[at] : "";
    if (first == "--help" || first == "-h") {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (first == "--version") {
        std::puts("quorlinctl " QUORLIN_VERSION);
        return kExitOk;
    }
    const std::vector<Command> commands = Commands();
    std::size_t words = 0;
    const Command* command = FindCommand(commands, args, at, words);
    if (!command) {
        if (first.empty()) {
            PrintUsage(stderr);
            return kExitUsage;
        }
        throw UsageError("unknown command '" + std::string(first) + "' (see quorlinctl --help)");
    }
    if (!leading.empty() && !command->sends)
        throw UsageError(std::string(command->name) + " does not talk to a printer and takes no link options");
    std::vector<std::string_view> rest(leading);
    rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(at + words), args.end());
    const auto parsed = Parse(*command, rest);
    return parsed ? command->run(*parsed) : kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    // The shell's completion asks at every Tab; that leaves no trace in the log.
    if (argc > 1 && std::string_view(argv[1]) == kCompleteOption) {
        for (const std::string& candidate : Complete(std::vector<std::string_view>(argv + 2, argv + argc)))
            std::puts(candidate.c_str());
        return kExitOk;
    }
    quorlin::logger::Start(quorlin::paths::LogFile(), false, {}, "quorlinctl");
    int status = kExitFailed;
    try {
        status = Run(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        PrintError(e.what());
        status = kExitUsage;
    } catch (const std::bad_alloc&) {
        PrintError("not enough memory for this command");
        status = kExitFailed;
    }
    quorlin::logger::Shutdown();
    return status;
}
