// The printer's status (ESC v): what it reports, in words or JSON, and whether it can print; the
// same for several network printers at once, and the network monitor's lamps on a terminal.
#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "cli/LinkOptions.h"
#include "cli/StatusCheck.h"
#include "link/PrinterStatus.h"
#include "netadmin/NetCommands.h"
#include "netadmin/StatusMonitor.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace quorlin::cli {
namespace {

using namespace std::chrono_literals;
namespace na = netadmin;

constexpr auto kAnswerWait = 1000ms;
// Printers one command asks at once at most: a thread each.
constexpr std::size_t kMaxPrinters = 256;
constexpr int kMaxWatchSeconds = 7 * 24 * 3600;

std::string Joined(const std::vector<std::string_view>& words, std::string_view separator)
{
    std::string text;
    for (const std::string_view word : words)
        text += (text.empty() ? "" : std::string(separator)) + std::string(word);
    return text;
}

nlohmann::json StatusJson(const std::string& target, const std::optional<std::uint32_t>& status,
                          const std::string& reason)
{
    if (!status)
        return {{"target", target}, {"answered", false}, {"reason", reason}};
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", *status);
    return {{"target", target},
            {"answered", true},
            {"status", hex},
            {"ready", ReadyToPrint(*status)},
            {"conditions", StatusWords(*status)}};
}

int ExitFor(const std::optional<std::uint32_t>& status)
{
    if (!status)
        return kExitFailed;
    return ReadyToPrint(*status) ? kExitOk : kExitNotReady;
}

// The worse of two outcomes: no answer is worse than not ready, which is worse than ready.
int Worst(int a, int b)
{
    const auto rank = [](int code) { return code == kExitFailed ? 2 : code == kExitNotReady ? 1 : 0; };
    return rank(a) >= rank(b) ? a : b;
}

// Runs the status request without a status line; the status, or nullopt when no answer came.
std::optional<std::uint32_t> AskPrinter(const EffectiveLink& link, const Arguments& args, LinkResult& result)
{
    std::optional<std::uint32_t> status;
    result = RunLinkJob(link, args, AskStatus(status, kAnswerWait));
    return result ? status : std::nullopt;
}

// Why no status came: the link's failure, or a printer that kept silent.
std::string NoStatusReason(const PortConfig& config, const LinkResult& result)
{
    if (result.status == LinkStatus::TimedOut && result.error == 0)
        return "no answer to the status request within " + std::to_string(kAnswerWait.count() / 1000) + " s";
    return FailureReason(config, result);
}

// The printers of every --address, each of which may list several separated by commas, in the
// order given and each once.
std::vector<std::uint32_t> Addresses(const Arguments& args)
{
    std::vector<std::uint32_t> addresses;
    for (const std::string& value : args.Values("--address")) {
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = value.find(',', from);
            const std::string item = value.substr(from, comma == std::string::npos ? comma : comma - from);
            const auto address = ParseIpv4(item);
            if (!address)
                throw UsageError("bad value '" + item + "' in --address: expected A.B.C.D[,A.B.C.D...]");
            if (std::find(addresses.begin(), addresses.end(), *address) == addresses.end())
                addresses.push_back(*address);
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
    }
    if (addresses.size() > kMaxPrinters)
        throw UsageError("at most " + std::to_string(kMaxPrinters) + " printers at once");
    return addresses;
}

// Several printers, or the lamps, are network printers only.
void RequireNetworkLink(const Arguments& args)
{
    if (args.Has("--output") || args.Has("--preview"))
        throw UsageError("status needs a printer that answers; --output and --preview cannot");
    if (args.Has("--device") || args.Has("--baud"))
        throw UsageError("--device and --baud do not apply to network printers");
    if (const auto port = args.Value("--port"); port && *port != "net")
        throw UsageError("several printers and --watch are network printers: --port must be net");
}

int RunOne(const Arguments& args)
{
    const EffectiveLink link = ResolveLink(args);
    if (!link.config.outputFile.empty())
        throw UsageError("status needs a printer that answers; --output and --preview cannot");
    LinkResult result;
    const auto status = AskPrinter(link, args, result);
    const std::string target = DescribeTarget(link.config);
    const std::string reason = status ? std::string() : NoStatusReason(link.config, result);
    if (args.Has("--json"))
        std::printf("%s\n", StatusJson(target, status, reason).dump().c_str());
    else if (status)
        std::printf("%s\n", Joined(StatusWords(*status), " ").c_str());
    if (!status)
        PrintError(target + ": no status: " + reason);
    return ExitFor(status);
}

// Asks every printer at once over connections of their own; one line each, in the order given.
int RunMany(const Arguments& args, const std::vector<std::uint32_t>& printers)
{
    const auto timeout = std::chrono::seconds(args.Int("--timeout", 1, 30, 1));
    std::vector<std::optional<std::uint32_t>> statuses(printers.size());
    std::vector<LinkResult> results(printers.size());
    {
        StopToken stop;
        const StopOnInterrupt interrupt([&stop] { stop.Request(); });
        std::vector<std::jthread> askers;
        for (std::size_t i = 0; i < printers.size(); ++i)
            askers.emplace_back([&, i] {
                results[i] = AskStatusAt({printers[i], kPrinterPort}, timeout, kAnswerWait, statuses[i], &stop);
            });
    }
    PortConfig config;
    config.kind = PortKind::NET;
    config.connectTimeout = timeout;
    int worst = kExitOk;
    for (std::size_t i = 0; i < printers.size(); ++i) {
        const std::string target = FormatIpv4(printers[i]) + ":" + std::to_string(kPrinterPort);
        const std::string reason = statuses[i] ? std::string() : NoStatusReason(config, results[i]);
        if (args.Has("--json"))
            std::printf("%s\n", StatusJson(target, statuses[i], reason).dump().c_str());
        else if (statuses[i])
            std::printf("%s: %s\n", FormatIpv4(printers[i]).c_str(), Joined(StatusWords(*statuses[i]), " ").c_str());
        else
            std::printf("%s: no answer: %s\n", FormatIpv4(printers[i]).c_str(), reason.c_str());
        worst = Worst(worst, ExitFor(statuses[i]));
    }
    return worst;
}

// The lamps as "word:colour" pairs; on a colour terminal each pair in its lamp's colour.
std::string LampLine(std::uint32_t address, const na::Lamps& lamps, bool colour)
{
    char head[24];
    std::snprintf(head, sizeof head, "%-15s ", FormatIpv4(address).c_str());
    std::string line = head;
    for (std::size_t i = 0; i < na::kLampCount; ++i) {
        const std::string pair = std::string(na::kLampWords[i]) + ":" + std::string(na::ColourWord(lamps[i]));
        const char* ansi = lamps[i] == na::LampColour::Red     ? "\x1b[1;31m"
                           : lamps[i] == na::LampColour::Green ? "\x1b[32m"
                                                               : "\x1b[90m";
        line += " " + (colour ? ansi + pair + "\x1b[0m" : pair);
    }
    if (lamps == na::UnansweredLamps())
        line += "  (the printer does not answer)";
    return line;
}

// The network monitor's lamps of each printer, from its status port 4000, until Ctrl+C or the
// time given. A terminal shows one line per printer, redrawn in place; otherwise a line is
// printed whenever a printer's lamps change.
int RunWatch(const Arguments& args, std::vector<std::uint32_t> printers)
{
    if (printers.empty()) {
        const EffectiveLink link = ResolveLink(args);
        if (link.address == ValueSource::Default)
            PrintError("printer address " + FormatIpv4(link.config.printerAddress) +
                       " (default; set it with --address or in Printer.ini)");
        printers.push_back(link.config.printerAddress);
    }
    const std::optional<int> seconds = args.Int("--seconds", 1, kMaxWatchSeconds);
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    const bool colour = terminal && !std::getenv("NO_COLOR");

    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::vector<na::Lamps> lamps(printers.size(), na::AllLamps(na::LampColour::Black));
    std::vector<bool> changed(printers.size(), true);
    std::vector<std::unique_ptr<na::StatusMonitor>> monitors;
    for (std::size_t i = 0; i < printers.size(); ++i) {
        const auto paint = [&, i](const na::Lamps& l) {
            const std::lock_guard lock(mutex);
            changed[i] = changed[i] || l != lamps[i];
            lamps[i] = l;
            wake.notify_all();
        };
        monitors.push_back(std::make_unique<na::StatusMonitor>(na::MonitorHooks{.lamps = paint, .status = nullptr}));
        monitors.back()->Start(printers[i], na::kConfigPort);
    }
    const StopOnInterrupt interrupt([&] {
        const std::lock_guard lock(mutex);
        stop = true;
        wake.notify_all();
    });
    const auto until = seconds ? std::chrono::steady_clock::now() + std::chrono::seconds(*seconds)
                               : std::chrono::steady_clock::time_point::max();
    bool drawn = false;
    std::unique_lock lock(mutex);
    while (!stop && std::chrono::steady_clock::now() < until) {
        wake.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + 1s),
                        [&] { return stop || std::find(changed.begin(), changed.end(), true) != changed.end(); });
        if (terminal && drawn)
            std::printf("\x1b[%zuA", printers.size());
        for (std::size_t i = 0; i < printers.size(); ++i) {
            if (terminal)
                std::printf("\r\x1b[2K%s\n", LampLine(printers[i], lamps[i], colour).c_str());
            else if (changed[i])
                std::printf("%s\n", LampLine(printers[i], lamps[i], false).c_str());
            changed[i] = false;
        }
        drawn = true;
        std::fflush(stdout);
    }
    lock.unlock();
    for (auto& monitor : monitors)
        monitor->Stop();
    return kExitOk;
}

int RunStatus(const Arguments& args)
{
    if (!args.Positional().empty())
        throw UsageError("status takes no arguments");
    const std::vector<std::uint32_t> printers = Addresses(args);
    // A list of printers, even of one, is answered printer by printer.
    const auto values = args.Values("--address");
    const bool list = values.size() > 1 || (values.size() == 1 && values[0].find(',') != std::string::npos);
    if (!args.Has("--watch") && !list)
        return RunOne(args);
    RequireNetworkLink(args);
    if (args.Has("--watch"))
        return RunWatch(args, printers);
    return RunMany(args, printers);
}

const CommandGroup kStatus{{
    "status",
    "[--json] [--address A,B,...] [--watch [--seconds N]]",
    "ask the printer for its status (ESC v)",
    "Asks the printer for its four status bytes over the selected link and prints what they tell as "
    "words: online, offline, paper-out, paper-near-end, cover-open, drawer-open, feed-button, "
    "cutter-error, recoverable-error, unrecoverable-error. Exit status: 0 ready to print, 3 the "
    "printer answered with a condition that stops printing (paper out, cover open, offline, an "
    "error), 1 it did not answer.\n"
    "--address with several network printers (A,B,... or the option repeated) asks them all at once "
    "on port 9100 and prints one line each, \"A.B.C.D: words\" or \"A.B.C.D: no answer: reason\"; the "
    "exit status is the worst printer's (no answer before not ready before ready).\n"
    "--watch shows the network monitor's ten lamps of each printer (from its status port 4000) as "
    "word:colour pairs, red while the condition holds, green while it does not, black while not "
    "read. Lamps turn green only on an answer: a printer that takes the connection but keeps silent "
    "shows offline:red, the other lamps black and \"(the printer does not answer)\". The lamps are "
    "redrawn in place and in colour on a terminal (NO_COLOR turns the colours off), "
    "otherwise one line whenever a printer's lamps change. It runs until Ctrl+C or the --seconds "
    "given, and exits 0.",
    {{"--json", "", "print one JSON object per printer: target, answered, status (hex), ready, conditions"},
     {"--watch", "", "show the monitor's lamps until Ctrl+C"},
     {"--seconds", "N", "with --watch: stop after N seconds"}},
    true,
    RunStatus,
}};

} // namespace

int CheckPrinterReady(const EffectiveLink& link, const Arguments& args)
{
    // A preview shows what would be sent to a ready printer; no printer is asked.
    if (!link.preview.empty())
        return kExitOk;
    LinkResult result;
    const auto status = AskPrinter(link, args, result);
    if (!status) {
        PrintError(DescribeTarget(link.config) + ": no status: " + NoStatusReason(link.config, result) +
                   "; nothing sent");
        return kExitFailed;
    }
    if (ReadyToPrint(*status))
        return kExitOk;
    PrintError("the printer is not ready: " + Joined(StatusWords(*status), ", ") + "; nothing sent");
    return kExitNotReady;
}

} // namespace quorlin::cli
