// Commands that need no printer.
#include "cli/Command.h"
#include "console/Paths.h"

#include <cstdio>

namespace quorlin::cli {
namespace {

int ShowPaths(const Args& args)
{
    if (!args.empty())
        return UsageError("paths takes no arguments");
    using namespace quorlin::paths;
    std::printf("settings: %s\nlog:      %s\ndata:     %s\ncache:    %s\n", SettingsFile().c_str(), LogFile().c_str(),
                DataDir().c_str(), CacheDir().c_str());
    return kExitOk;
}

const CommandGroup kGeneral{
    {"paths", "paths", "show where settings, logs and shipped data live", ShowPaths},
};

} // namespace
} // namespace quorlin::cli
