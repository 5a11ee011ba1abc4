// Commands about this computer: where things live, the link in effect, one Printer.ini value.
#include "cli/Command.h"
#include "cli/LinkOptions.h"
#include "console/Paths.h"
#include "console/Settings.h"

#include <cstdio>

namespace quorlin::cli {
namespace {

constexpr std::string_view kPortKindNames[] = {"lpt", "com", "usb", "net"};

int ShowPaths(const Arguments& args)
{
    if (!args.Positional().empty())
        throw UsageError("paths takes no arguments");
    using namespace quorlin::paths;
    std::printf("settings: %s\nlog:      %s\ndata:     %s\ncache:    %s\n", SettingsFile().c_str(), LogFile().c_str(),
                DataDir().c_str(), CacheDir().c_str());
    if (const auto problem = SettingsFileProblem()) {
        std::printf("link:     unknown: %s\n", problem->c_str());
        return kExitOk;
    }
    const EffectiveLink link = ResolveLink(args);
    const PortConfig& c = link.config;
    const auto from = [](ValueSource source) { return " (" + std::string(SourceName(source)) + ")"; };
    std::printf("port:     %s%s\n", std::string(kPortKindNames[static_cast<int>(*c.kind)]).c_str(),
                from(link.kind).c_str());
    if (c.kind == PortKind::NET)
        std::printf("address:  %s%s, time-out %lld s per attempt%s\n", FormatIpv4(c.printerAddress).c_str(),
                    from(link.address).c_str(), static_cast<long long>(c.connectTimeout.count() / 1000),
                    from(link.timeout).c_str());
    else
        std::printf("device:   %s%s\n", DescribeDevice(c).c_str(),
                    c.kind == PortKind::USB ? "" : from(link.device).c_str());
    if (c.kind == PortKind::COM)
        std::printf("speed:    %d%s\n", c.framing.baud, from(link.baud).c_str());
    return kExitOk;
}

// Reads or changes one Printer.ini value, keeping the rest of the file as it is.
int Ini(const Arguments& args)
{
    const auto& p = args.Positional();
    if (p.size() == 2) {
        std::printf("%s\n", ReadSettingText(p[0], p[1], "").c_str());
        return kExitOk;
    }
    if (p.size() != 3)
        throw UsageError("ini takes SECTION KEY [VALUE]");
    if (!WriteSettingText(p[0], p[1], p[2])) {
        PrintError("cannot write " + paths::SettingsFile().string());
        return kExitFailed;
    }
    return kExitOk;
}

const CommandGroup kGeneral{
    {"paths",
     "[LINK OPTIONS]",
     "show where settings, logs and data live, and the link in effect",
     "Prints the settings file, the diagnostic log, the shipped data and the cache folder in use, then "
     "the printer link the other commands would use with these options: port kind, address or device, "
     "speed, and where each value comes from (default, Printer.ini or option).",
     {},
     true,
     ShowPaths},
    {"ini",
     "SECTION KEY [VALUE]",
     "show or change one Printer.ini value on this computer",
     "Prints one value of Printer.ini, or changes it and keeps the rest of the file as it is. Section and "
     "key names are compared without regard to case. This changes nothing in the printer.",
     {},
     false,
     Ini},
};

} // namespace
} // namespace quorlin::cli
