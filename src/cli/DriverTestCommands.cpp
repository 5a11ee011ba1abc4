// The driver test page through the system's print spooler (CUPS): proves that a printer's driver
// is installed, without any port of this tool.
#include "cli/Command.h"
#include "drivertest/DriverPrint.h"

#include <cstdio>

namespace quorlin::cli {
namespace {

int RunDriverTest(const Arguments& args)
{
    if (!args.Positional().empty())
        throw UsageError("driver-test takes no arguments, only options");
    drivertest::DriverTestRequest request;
    request.printer = args.Value("--printer").value_or("");
    request.copies = args.Int("--copies", 1, drivertest::kMaxCopies, 1);
    const auto result = drivertest::RunDriverTest(request, *drivertest::SystemPrinters());
    switch (result.error) {
    case drivertest::DriverTestError::None:
        std::printf("Driver Test: printed on %s\n", result.printer.c_str());
        return kExitOk;
    case drivertest::DriverTestError::PrintFailed:
        PrintError(result.printer + ": " + std::string(drivertest::DriverTestErrorText(result.error)));
        return kExitFailed;
    default:
        throw UsageError(std::string(drivertest::DriverTestErrorText(result.error)));
    }
}

const CommandGroup kDriverTest{{
    "driver-test",
    "[--printer NAME] [--copies N]",
    "print the driver test page through the system's print spooler",
    "Prints the seven-line driver test page as one document named \"Driver Test\" on the printer the "
    "print system knows as NAME, or on its default printer, to show that the printer's driver is "
    "installed. Nothing goes through this tool's own ports.",
    {
        {"--printer", "NAME", "a printer (queue) of the print system; default: its default printer"},
        {"--copies", "N", "pages of the one document, 1 to 999 (default 1)"},
    },
    false,
    RunDriverTest,
}};

} // namespace
} // namespace quorlin::cli
