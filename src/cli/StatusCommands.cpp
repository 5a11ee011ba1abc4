// The printer's status (ESC v): what it reports, in words or JSON, and whether it can print.
#include "cli/Command.h"
#include "cli/LinkOptions.h"
#include "cli/StatusCheck.h"
#include "link/PrinterStatus.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace quorlin::cli {
namespace {

using namespace std::chrono_literals;

constexpr auto kAnswerWait = 1000ms;

std::string Joined(const std::vector<std::string_view>& words, std::string_view separator)
{
    std::string text;
    for (const std::string_view word : words)
        text += (text.empty() ? "" : std::string(separator)) + std::string(word);
    return text;
}

// Runs the status request quietly (no status line); the status, or nullopt when no answer came.
std::optional<std::uint32_t> AskQuietly(const EffectiveLink& link, LinkResult& result)
{
    std::optional<std::uint32_t> status;
    Link().Configure(link.config);
    LinkWorker worker;
    result = worker.Exec(AskStatus(status, kAnswerWait));
    return result ? status : std::nullopt;
}

int RunStatus(const Arguments& args)
{
    if (!args.Positional().empty())
        throw UsageError("status takes no arguments");
    const EffectiveLink link = ResolveLink(args);
    if (!link.config.outputFile.empty())
        throw UsageError("status needs a printer that answers; --output and --preview cannot");
    LinkResult result;
    const auto status = AskQuietly(link, result);
    const bool json = args.Has("--json");
    if (!status) {
        if (json)
            std::printf("%s\n", nlohmann::json{{"target", DescribeTarget(link.config)},
                                               {"answered", false},
                                               {"reason", DescribeResult(result)}}
                                    .dump()
                                    .c_str());
        PrintError(DescribeTarget(link.config) + ": no status: " + DescribeResult(result));
        return kExitFailed;
    }
    const auto words = StatusWords(*status);
    const bool ready = ReadyToPrint(*status);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", *status);
    if (json)
        std::printf("%s\n", nlohmann::json{{"target", DescribeTarget(link.config)},
                                           {"answered", true},
                                           {"status", hex},
                                           {"ready", ready},
                                           {"conditions", words}}
                                .dump()
                                .c_str());
    else
        std::printf("%s\n", Joined(words, " ").c_str());
    return ready ? kExitOk : kExitNotReady;
}

const CommandGroup kStatus{{
    "status",
    "[--json]",
    "ask the printer for its status (ESC v)",
    "Asks the printer for its four status bytes over the selected link and prints what they tell as "
    "words: online, offline, paper-out, paper-near-end, cover-open, drawer-open, feed-button, "
    "cutter-error, recoverable-error, unrecoverable-error. Exit status: 0 ready to print, 3 the "
    "printer answered with a condition that stops printing (paper out, cover open, offline, an "
    "error), 1 it did not answer.",
    {{"--json", "", "print one JSON object: target, answered, status (hex), ready, conditions"}},
    true,
    RunStatus,
}};

} // namespace

int CheckPrinterReady(const EffectiveLink& link)
{
    // A preview shows what would be sent to a ready printer; no printer is asked.
    if (!link.preview.empty())
        return kExitOk;
    LinkResult result;
    const auto status = AskQuietly(link, result);
    if (!status) {
        PrintError(DescribeTarget(link.config) + ": the printer did not answer the status request (" +
                   DescribeResult(result) + "); nothing sent");
        return kExitFailed;
    }
    if (ReadyToPrint(*status))
        return kExitOk;
    PrintError("the printer is not ready: " + Joined(StatusWords(*status), ", ") + "; nothing sent");
    return kExitNotReady;
}

} // namespace quorlin::cli
