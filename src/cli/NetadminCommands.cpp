// Network printer administration: the UDP search and re-addressing by MAC, and the main window's
// network commands (connection test, address, ID, DHCP).
#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "cli/LinkOptions.h"
#include "netadmin/AutoIpSearch.h"
#include "netadmin/NetCommands.h"
#include "netadmin/StopSignal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace quorlin::cli {
namespace {

using namespace std::chrono_literals;
namespace na = netadmin;

constexpr int kDefaultSeconds = 3;
constexpr int kMaxSeconds = 60;

// Listens to the search for `seconds`, Ctrl+C or until `enough` says so; the printers heard, in
// MAC order. Problems of the search go to standard error.
std::vector<na::AutoIpEntry> Search(int seconds, const std::function<bool(const na::AutoIpEntry&)>& enough = {})
{
    na::StopSignal done;
    na::AutoIpSearch search({.found =
                                 [&](const na::AutoIpEntry& entry, std::size_t) {
                                     if (enough && enough(entry))
                                         done.Request();
                                 },
                             .problem = [](const std::string& text) { PrintError(text); }});
    const StopOnInterrupt interrupt([&done] { done.Request(); });
    search.Start();
    done.WaitFor(std::chrono::seconds(seconds));
    search.Stop();
    return search.Entries();
}

nlohmann::json EntryJson(const na::AutoIpEntry& e)
{
    return {{"mac", na::MacText(e.mac)},
            {"address", FormatIpv4(e.address)},
            {"mask", FormatIpv4(e.mask)},
            {"gateway", FormatIpv4(e.gateway)},
            {"port", e.port},
            {"dhcp", e.dhcp}};
}

std::string EntryLine(const na::AutoIpEntry& e)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s  %-15s  %-15s  %-15s  %5u  %s", na::MacText(e.mac).c_str(),
                  FormatIpv4(e.address).c_str(), FormatIpv4(e.mask).c_str(), FormatIpv4(e.gateway).c_str(),
                  static_cast<unsigned>(e.port), e.dhcp ? "dhcp" : "static");
    return line;
}

int RunSearch(const Arguments& args)
{
    if (!args.Positional().empty())
        throw UsageError("search takes no arguments");
    const int seconds = args.Int("--seconds", 1, kMaxSeconds, kDefaultSeconds);
    const auto printers = Search(seconds);
    for (const auto& e : printers)
        std::printf("%s\n", args.Has("--json") ? EntryJson(e).dump().c_str() : EntryLine(e).c_str());
    if (printers.empty()) {
        PrintError("no printer answered within " + std::to_string(seconds) + " s");
        return kExitFailed;
    }
    return kExitOk;
}

std::optional<std::uint32_t> AddressOption(const Arguments& args, std::string_view option)
{
    const auto text = args.Value(option);
    if (!text)
        return std::nullopt;
    const auto address = ParseIpv4(*text);
    if (!address)
        throw UsageError("bad value '" + *text + "' for " + std::string(option) + ": expected an IPv4 address A.B.C.D");
    return address;
}

int RunReaddress(const Arguments& args)
{
    args.ExpectPositional(1, "MAC address");
    const std::string& macText = args.Positional()[0];
    const auto mac = na::ParseMac(macText);
    if (!mac)
        throw UsageError("bad MAC address '" + macText + "': expected six hexadecimal pairs such as 02-51-0A-00-00-01");
    const auto ip = AddressOption(args, "--ip");
    const auto mask = AddressOption(args, "--mask");
    const auto gateway = AddressOption(args, "--gateway");
    if (mask && !na::IsSubnetMask(*mask))
        throw UsageError("bad value '" + FormatIpv4(*mask) + "' for --mask: not a subnet mask");
    if (!ip && !mask && !gateway && !args.Has("--dhcp"))
        throw UsageError("nothing to change: give --ip, --mask, --gateway or --dhcp");
    const int seconds = args.Int("--seconds", 1, kMaxSeconds, kDefaultSeconds);

    // The printer is asked for its settings first: what is not given stays as it reported, and
    // a MAC that no printer answers for gets nothing sent.
    const auto printers = Search(seconds, [&](const na::AutoIpEntry& e) { return e.mac == *mac; });
    const auto target = std::find_if(printers.begin(), printers.end(), [&](const auto& e) { return e.mac == *mac; });
    if (target == printers.end()) {
        PrintError("no printer with MAC " + na::MacText(*mac) + " answered within " + std::to_string(seconds) +
                   " s; nothing sent");
        return kExitFailed;
    }
    const na::AddressSettings settings{ip.value_or(target->address), mask.value_or(target->mask),
                                       gateway.value_or(target->gateway), args.Has("--dhcp")};
    // What the printer reported counts too: a printer that answered with 0.0.0.0 needs --ip.
    if (const std::string problem = na::AddressSettingsProblem(settings); !problem.empty())
        throw UsageError(problem + " Nothing sent.");
    if (na::SendSaveRequest(*target, settings) == 0) {
        PrintError("the set request could not be sent: no network interface is up");
        return kExitFailed;
    }
    std::printf("%s: sent address %s, mask %s, gateway %s, %s, port 9100 (the printer does not answer; search "
                "again to see its settings)\n",
                na::MacText(*mac).c_str(), FormatIpv4(settings.address).c_str(), FormatIpv4(settings.mask).c_str(),
                FormatIpv4(settings.gateway).c_str(), settings.dhcp ? "dhcp" : "static");
    return kExitOk;
}

// The link of a network command; the configuration port's commands name port 4000 in failures.
std::string ConfigPortTarget(const EffectiveLink& link)
{
    if (link.config.kind != PortKind::NET || !link.config.outputFile.empty())
        return {};
    return FormatIpv4(link.config.printerAddress) + ":" + std::to_string(na::kConfigPort);
}

std::uint32_t AddressArgument(const Arguments& args, std::string_view what)
{
    args.ExpectPositional(1, what);
    const std::string& text = args.Positional()[0];
    const auto address = ParseIpv4(text);
    if (!address)
        throw UsageError("bad " + std::string(what) + " '" + text + "': expected A.B.C.D");
    return *address;
}

int RunConnectTest(const Arguments& args)
{
    if (!args.Positional().empty())
        throw UsageError("net connect-test takes no arguments");
    const EffectiveLink link = ResolveLink(args);
    if (!link.config.outputFile.empty())
        throw UsageError("net connect-test needs a printer; --output cannot");
    return RunPrinterJob(link, args, na::ConnectTestJob());
}

int RunSetAddress(const Arguments& args)
{
    const std::uint32_t newAddress = AddressArgument(args, "NEW address");
    const EffectiveLink link = ResolveLink(args);
    auto outcome = std::make_shared<na::SetAddressOutcome>();
    const std::uint32_t computer = na::ComputerAddress().value_or(0);
    const int status =
        RunPrinterJob(link, args, na::SetAddressJob(computer, newAddress, outcome), ConfigPortTarget(link));
    for (const auto& note : outcome->notes)
        PrintError(note);
    return status;
}

int RunSetId(const Arguments& args)
{
    const std::uint32_t id = AddressArgument(args, "ID");
    const EffectiveLink link = ResolveLink(args);
    return RunPrinterJob(link, args, na::SetIdJob(id), ConfigPortTarget(link));
}

int RunDhcp(const Arguments& args)
{
    args.ExpectPositional(1, "on or off");
    const std::string& choice = args.Positional()[0];
    if (choice != "on" && choice != "off")
        throw UsageError("bad choice '" + choice + "': expected on or off");
    return RunPrinterJob(args, na::DhcpJob(choice == "on"));
}

const CommandGroup kNetadmin{
    {
        "search",
        "[--seconds N] [--json]",
        "find network printers by UDP broadcast",
        "Broadcasts the search request on UDP port 9000 out of every network interface and lists the "
        "printers that answer within the time given, whatever subnet their addresses are in: one line per "
        "printer in MAC order with its MAC, address, mask, gateway, port and static or dhcp. Ctrl+C ends "
        "the wait early. Exit status: 0 printers found, 1 none answered.",
        {{"--seconds", "N", "how long to listen, 1 to 60 (default 3)"},
         {"--json", "", "one JSON object per printer and line: mac, address, mask, gateway, port, dhcp"}},
        false,
        RunSearch,
    },
    {
        "readdress",
        "MAC [--ip A.B.C.D] [--mask M] [--gateway G] [--dhcp] [--seconds N]",
        "give the network printer with this MAC new address settings over UDP",
        "Searches for the printer with the MAC address given (02-51-0A-00-00-01 or 02:51:0a:00:00:01) and "
        "broadcasts new address settings to it on UDP port 9000: what is not given stays as the printer "
        "reported it, the printer's port becomes 9100, and without --dhcp its address becomes static. "
        "A static address of 0.0.0.0, or a mask of 0.0.0.0 or one that is not ones followed by zeros, "
        "would take the printer off the network and is refused, also as the printer reported it. "
        "The printer answers nothing; search again to see its new settings. Nothing is sent when no "
        "printer with that MAC answers. Exit status: 0 sent, 1 not found or not sent, 2 bad input.",
        {{"--ip", "A.B.C.D", "the new address"},
         {"--mask", "M", "the new subnet mask"},
         {"--gateway", "G", "the new default gateway"},
         {"--dhcp", "", "the printer takes its address by DHCP"},
         {"--seconds", "N", "how long to wait for the printer's answer, 1 to 60 (default 3)"}},
        false,
        RunReaddress,
    },
    {
        "net connect-test",
        "",
        "connect to the network printer's port 9100 and say whether it worked",
        "Connects to the printer address on TCP port 9100 (three attempts with the connection time-out) "
        "and reports \"Connection successful\" or \"Connection fails\".",
        {},
        true,
        RunConnectTest,
    },
    {
        "net set-address",
        "NEW",
        "give the printer the network address NEW",
        "With the network port kind the 8-byte address command goes to the printer's configuration port "
        "4000; when this computer is in another subnet than the printer, its network card carries the "
        "temporary address A.B.C.253/24 of the printer's subnet for the command (this needs the "
        "CAP_NET_ADMIN right; without it the command tries without). With the other port kinds the "
        "11-byte command goes through the selected port. The printer answers nothing.",
        {},
        true,
        RunSetAddress,
    },
    {
        "net set-id",
        "ID",
        "give the printer the ID A.B.C.D",
        "With the network port kind the 9-byte ID command goes to the printer's configuration port 4000, "
        "with the other port kinds the 14-byte command through the selected port.",
        {},
        true,
        RunSetId,
    },
    {
        "net dhcp",
        "on|off",
        "switch the printer's DHCP on or off through the selected port",
        "Sends the DHCP command through the selected port; it carries the printer's fallback address "
        "192.168.123.100, mask 255.255.255.0 and gateway 192.168.123.1.",
        {},
        true,
        RunDhcp,
    },
};

} // namespace
} // namespace quorlin::cli
