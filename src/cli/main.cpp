// quorlinctl: the command-line front end on the same core as the window.
// Exit status: 0 success, 1 a printer operation failed, 2 usage error or bad input.

#include "cli/Command.h"
#include "cli/LinkOptions.h"
#include "link/TcpConnection.h"

#include <cstdio>
#include <string>

namespace {

using namespace quorlin::cli;

void PrintUsage(std::FILE* out)
{
    std::fputs("usage: quorlinctl COMMAND [OPTIONS]\n\ncommands:\n", out);
    for (const Command& c : Commands())
        std::fprintf(out, "  %-44.*s %.*s\n", static_cast<int>(c.usage.size()), c.usage.data(),
                     static_cast<int>(c.summary.size()), c.summary.data());
    std::fputs("  --version                                    show the version\n"
               "  --help                                       show this text\n\n",
               out);
    std::fputs(kLinkOptionsHelp, out);
    std::fputs("\nexit status: 0 success, 1 a send failed, 2 usage error or bad input (nothing sent)\n", out);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view name = argc > 1 ? argv[1] : "";
    if (name == "--help" || name == "-h") {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (name == "--version") {
        std::puts("quorlinctl " QUORLIN_VERSION);
        return kExitOk;
    }
    for (const Command& c : Commands()) {
        if (c.name == name) {
            quorlin::StartSockets();
            return c.run(Args(argv + 2, argv + argc));
        }
    }
    if (!name.empty())
        return UsageError("unknown command '" + std::string(name) + "'");
    PrintUsage(stderr);
    return kExitUsage;
}
