// The main window's one-press test commands: cash drawer, cut, self-test page, factory reset and
// the traditional-character sample.
#include "cli/Command.h"
#include "cli/ConfigCommand.h"
#include "cli/LinkOptions.h"
#include "console/Paths.h"
#include "console/QuickCommands.h"
#include "link/PrinterJobs.h"

namespace quorlin::cli {
namespace {

void ExpectNoArguments(const Arguments& args, std::string_view command)
{
    if (!args.Positional().empty())
        throw UsageError(std::string(command) + " takes no arguments, only options");
}

int RunDrawer(const Arguments& args)
{
    ExpectNoArguments(args, "drawer");
    return RunPrinterJob(args, jobs::OpenDrawer());
}

int RunCut(const Arguments& args)
{
    ExpectNoArguments(args, "cut");
    return RunPrinterJob(args, jobs::SendFixed(kCutPaper));
}

int RunSelfTest(const Arguments& args)
{
    ExpectNoArguments(args, "selftest");
    return RunPrinterJob(args, jobs::SendFixed(kSelfTestPage));
}

int RunFactoryReset(const Arguments& args)
{
    ExpectNoArguments(args, "factory-reset");
    return RunPrinterJob(args, jobs::SendFixed(kFactoryReset));
}

int RunTraditional(const Arguments& args)
{
    ExpectNoArguments(args, "traditional");
    const int chosen = PrinterClassOption(args);
    const auto file = TraditionalSampleFile(paths::DataDir(), chosen);
    if (file.empty())
        throw UsageError("Printer.ini: Printer Select " + std::to_string(chosen) + " is no printer class; use --class");
    std::string why;
    auto sample = jobs::OpenFileForSending(file, why);
    if (!sample)
        throw UsageError("cannot read '" + file.string() + "': " + why);
    return RunPrinterJob(args, jobs::PrintTraditionalSample(std::move(sample)));
}

const CommandGroup kPrinterTests{
    {"drawer",
     "[OPTIONS]",
     "open the cash drawer (pin 2 pulse)",
     "Sends ESC p 0 30 255 and a zero byte: a 60 ms pulse on drawer pin 2. Prints \"Open the cash box "
     "success\" or \"Failed to open the cash box\".",
     {},
     true,
     RunDrawer},
    {"cut",
     "[OPTIONS]",
     "feed to the cutter and cut",
     "Sends GS V 66 0, two line feeds and a zero byte.",
     {},
     true,
     RunCut},
    {"selftest", "[OPTIONS]", "print the printer's self-test page", "", {}, true, RunSelfTest},
    {"factory-reset",
     "[OPTIONS]",
     "restore the printer's factory settings",
     "Restores every setting the printer stores to its factory value; the printer forgets its network "
     "address, code page, width and the other stored settings.",
     {},
     true,
     RunFactoryReset},
    {"traditional",
     "[OPTIONS]",
     "print the traditional-character sample and cut",
     "Sends the traditional-character sample for the printer class (Printer.ini [Printer Set] Printer "
     "Select unless --class says otherwise), then the cut.",
     {{"--class", "58|76|80", "printer class (paper width in mm)"}},
     true,
     RunTraditional},
};

} // namespace
} // namespace quorlin::cli
