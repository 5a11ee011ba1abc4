#include "cli/Command.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace quorlin::cli {
namespace {

std::vector<Command>& Registry()
{
    static std::vector<Command> commands;
    return commands;
}

} // namespace

CommandGroup::CommandGroup(std::initializer_list<Command> commands)
{
    Registry().insert(Registry().end(), commands);
}

std::vector<Command> Commands()
{
    std::vector<Command> sorted = Registry();
    std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    return sorted;
}

int UsageError(std::string_view message)
{
    std::fprintf(stderr, "quorlinctl: %.*s\n(see quorlinctl --help)\n", static_cast<int>(message.size()),
                 message.data());
    return kExitUsage;
}

} // namespace quorlin::cli
