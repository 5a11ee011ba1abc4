#pragma once

#include "cli/Command.h"
#include "link/LinkWorker.h"
#include "link/PrinterLink.h"

#include <span>
#include <string>
#include <string_view>

// The link options shared by every quorlinctl command that talks to a printer. Each value
// defaults to what Printer.ini holds, as the main window would use it.
namespace quorlin::cli {

std::span<const Option> LinkOptionSpecs();

// Where a value of the link in effect came from.
enum class ValueSource { Default, Settings, Option };
std::string_view SourceName(ValueSource source); // "default", "Printer.ini", "option"

struct EffectiveLink {
    PortConfig config;
    ValueSource kind = ValueSource::Default;
    ValueSource device = ValueSource::Default; // the parallel or serial name of the kind in use
    ValueSource address = ValueSource::Default;
    ValueSource baud = ValueSource::Default;
    ValueSource timeout = ValueSource::Default;
};

// Reads the link settings of Printer.ini and applies the link options over them. Throws
// UsageError for a bad option value or a stored setting that cannot be used.
EffectiveLink ResolveLink(const Arguments& args);

// What the link talks to, for messages: "192.168.1.87:9100", "/dev/ttyUSB0 (COM settings ...)".
std::string DescribeTarget(const PortConfig& config);

// Configures the link from the options, runs `job` synchronously on a link worker (Ctrl+C stops
// it), prints the final status line on standard output and, on failure, the target and the
// system's reason on standard error. kExitOk when the job succeeded, kExitFailed otherwise.
int RunPrinterJob(const Arguments& args, const Job& job);

// The same with the link already resolved (for commands that check before sending). `target`
// names what a failure concerns when that is not the link's printer (its port 4000).
int RunPrinterJob(const EffectiveLink& link, const Arguments& args, const Job& job, std::string_view target = {});

} // namespace quorlin::cli
