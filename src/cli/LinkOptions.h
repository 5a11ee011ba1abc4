#pragma once

#include "cli/Command.h"
#include "link/LinkWorker.h"
#include "link/PrinterLink.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

// The link options shared by every quorlinctl command that talks to a printer. Each value
// defaults to what Printer.ini holds, as the main window would use it.
namespace quorlin::cli {

std::span<const Option> LinkOptionSpecs();

// The link option `name` ("--port"); null for any other name.
const Option* FindLinkOption(std::string_view name);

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

// What the link talks to, for messages: "192.168.1.87:9100", "COM1 (/dev/ttyS0) at 9600 baud",
// "USB printer /dev/usb/lp0", or the --output file.
std::string DescribeTarget(const PortConfig& config);

// The port alone, without its speed: "COM1 (/dev/ttyS0)", "/dev/lp0"; else as DescribeTarget.
std::string DescribeDevice(const PortConfig& config);

// Configures the link, runs `job` synchronously on a link worker (Ctrl+C stops it) and returns
// its result; prints nothing but the notes on standard error: that the design's default printer
// address is in use, and with --verbose the target and each step (connection attempts).
LinkResult RunLinkJob(const EffectiveLink& link, const Arguments& args, const Job& job);

// The system's reason of a failure for people, with the connection attempts where they count.
std::string FailureReason(const PortConfig& config, const LinkResult& result);

// Configures the link from the options, runs `job` synchronously on a link worker (Ctrl+C stops
// it), prints the final status line on standard output and, on failure, the target and the
// system's reason on standard error. kExitOk when the job succeeded, kExitFailed otherwise. A
// send of more than 1 MB shows its progress on standard error when that is a terminal.
// With --preview the job's bytes are drawn into the picture instead and the summary line is
// printed in place of the status line.
int RunPrinterJob(const Arguments& args, const Job& job);

// The same with the link already resolved (for commands that check before sending). `target`
// names what a failure concerns when that is not the link's printer (its port 4000).
int RunPrinterJob(const EffectiveLink& link, const Arguments& args, const Job& job, std::string_view target = {});

} // namespace quorlin::cli
