#pragma once

#include "cli/Command.h"
#include "link/LinkWorker.h"
#include "link/PrinterLink.h"

#include <filesystem>
#include <span>
#include <string>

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
    // --preview: the picture to draw the job into. The bytes then go to a capture file of this
    // process (config.outputFile), so nothing can reach a printer.
    std::filesystem::path preview;
    int previewPaperDots = 0;
    int previewLanguage = 0;
};

// Reads the link settings of Printer.ini and applies the link options over them. Throws
// UsageError for a bad option value or a stored setting that cannot be used.
EffectiveLink ResolveLink(const Arguments& args);

// What the link talks to, for messages: "192.168.1.87:9100", "/dev/ttyUSB0 (COM settings ...)".
std::string DescribeTarget(const PortConfig& config);

// Configures the link from the options, runs `job` synchronously on a link worker (Ctrl+C stops
// it), prints the final status line on standard output and, on failure, the target and the
// system's reason on standard error. kExitOk when the job succeeded, kExitFailed otherwise. A
// send of more than 1 MB shows its progress on standard error when that is a terminal.
// With --preview the job's bytes are drawn into the picture instead and the summary line is
// printed in place of the status line.
int RunPrinterJob(const Arguments& args, const Job& job);

// The same with the link already resolved (for commands that check before sending).
int RunPrinterJob(const EffectiveLink& link, const Arguments& args, const Job& job);

} // namespace quorlin::cli
