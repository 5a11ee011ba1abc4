// Commands that need no printer.
#include "cli/Command.h"
#include "console/Paths.h"
#include "console/Settings.h"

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

// Reads or changes one Printer.ini value, keeping the rest of the file as it is.
int Setting(const Args& args)
{
    const std::string section(args.size() >= 2 ? args[0] : "");
    const std::string key(args.size() >= 2 ? args[1] : "");
    if (args.size() == 2) {
        std::printf("%s\n", ReadSettingText(section, key, "").c_str());
        return kExitOk;
    }
    if (args.size() != 3)
        return UsageError("setting takes SECTION KEY [VALUE]");
    if (!WriteSettingText(section, key, args[2])) {
        std::fprintf(stderr, "quorlinctl: cannot write %s\n", paths::SettingsFile().c_str());
        return kExitFailed;
    }
    return kExitOk;
}

const CommandGroup kGeneral{
    {"paths", "paths", "show where settings, logs and shipped data live", ShowPaths},
    {"setting", "setting SECTION KEY [VALUE]", "show or change one Printer.ini value", Setting},
};

} // namespace
} // namespace quorlin::cli
