// The driver test page through the system's print spooler (CUPS): proves that a printer's driver
// is installed, without any port of this tool.
#include "cli/Command.h"
#include "console/LibraryHandle.h"
#include "console/Paths.h"
#include "drivertest/DriverPrintAbi.h"
#include "drivertest/DriverTestRequest.h"

#include <cstdio>
#include <dlfcn.h>
#include <optional>

namespace quorlin::cli {
namespace {

// The whole test in the driver print library: the print and GUI libraries load only now. Nothing
// when the library cannot be loaded (said on standard error).
std::optional<drivertest::DriverTestResult> PrintThroughLibrary(const drivertest::DriverTestRequest& request)
{
    const auto path = paths::PluginDir() / drivertest::kDriverPrintLibrary;
    // Qt's libraries stay mapped until the process ends: their exit-time clean-up expects it.
    const LibraryHandle library(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    const auto run =
        library ? reinterpret_cast<RunDriverTestFn>(::dlsym(library.get(), drivertest::kRunDriverTestSymbol)) : nullptr;
    if (!run) {
        const char* why = ::dlerror();
        PrintError("cannot load the driver print library: " + std::string(why ? why : path.string()));
        return std::nullopt;
    }
    drivertest::DriverTestResult result;
    const auto printedOn = [](void* context, const char* printer) {
        static_cast<drivertest::DriverTestResult*>(context)->printer = printer;
    };
    result.error =
        static_cast<drivertest::DriverTestError>(run(request.printer.c_str(), request.copies, printedOn, &result));
    return result;
}

int RunDriverTest(const Arguments& args)
{
    if (!args.Positional().empty())
        throw UsageError("driver-test takes no arguments, only options");
    drivertest::DriverTestRequest request;
    request.printer = args.Value("--printer").value_or("");
    request.copies = args.Int("--copies", 1, drivertest::kMaxCopies, 1);
    const auto printed = PrintThroughLibrary(request);
    if (!printed)
        return kExitFailed;
    const drivertest::DriverTestResult& result = *printed;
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
