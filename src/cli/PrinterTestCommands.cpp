// The main window's one-press test commands: cash drawer, cut, self-test page, factory reset and
// the traditional-character sample.
#include "cli/Command.h"
#include "cli/LinkOptions.h"
#include "console/MainSettings.h"
#include "console/Paths.h"
#include "console/QuickCommands.h"
#include "console/Settings.h"
#include "console/Translate.h"

#include <string>

namespace quorlin::cli {
namespace {

// Takes only link options, plus "--class 58|76|80" where `printerClass` is given.
bool ParseOptions(const Args& args, LinkOptions& link, std::optional<int>* printerClass, std::string& error)
{
    for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
        if (printerClass && args[i] == "--class") {
            const std::string_view v = i + 1 < args.size() ? args[++i] : "";
            *printerClass = v == "58" ? 0 : v == "76" ? 1 : v == "80" ? 2 : -1;
            if (*printerClass == -1)
                error = "--class takes 58, 76 or 80";
        } else if (TakeLinkOption(args, i, link, error) == OptionResult::NotMine) {
            error = "unknown argument '" + std::string(args[i]) + "'";
        }
    }
    return error.empty() && ConfigureLink(link, error);
}

int SendFixed(const Args& args, std::string_view bytes)
{
    LinkOptions link;
    std::string error;
    if (!ParseOptions(args, link, nullptr, error))
        return UsageError(error);
    return FinishSend(SendData(bytes));
}

int RunDrawer(const Args& args)
{
    LinkOptions link;
    std::string error;
    if (!ParseOptions(args, link, nullptr, error))
        return UsageError(error);
    const bool sent = SendData(kDrawerKick);
    SetStatusText(TranslateU8(sent ? "Open the cash box success" : "Failed to open the cash box"));
    return FinishSend(sent);
}

int RunCut(const Args& args)
{
    return SendFixed(args, kCutPaper);
}

int RunSelfTest(const Args& args)
{
    return SendFixed(args, kSelfTestPage);
}

int RunFactoryReset(const Args& args)
{
    return SendFixed(args, kFactoryReset);
}

int RunTraditional(const Args& args)
{
    LinkOptions link;
    std::optional<int> printerClass;
    std::string error;
    if (!ParseOptions(args, link, &printerClass, error))
        return UsageError(error);
    const int chosen = printerClass.value_or(LoadMainSettings().printerSelect);
    const auto file = TraditionalSampleFile(paths::DataDir(), chosen);
    bool ok = false;
    const std::string sample = file.empty() ? std::string() : ReadFileBytes(file, &ok);
    if (!ok)
        return UsageError(file.empty() ? "Printer.ini: Printer Select " + std::to_string(chosen) +
                                             " is no printer class; use --class"
                                       : "cannot read '" + file.string() + "'");
    const bool sampleSent = SendData(sample);
    const bool cutSent = SendData(kCutPaper); // the cut goes out even when the sample did not
    return FinishSend(sampleSent && cutSent);
}

const CommandGroup kPrinterTests{
    {"drawer", "drawer [LINK OPTIONS]", "open the cash drawer (pin 2 pulse)", RunDrawer},
    {"cut", "cut [LINK OPTIONS]", "feed to the cutter and cut", RunCut},
    {"selftest", "selftest [LINK OPTIONS]", "print the printer's self-test page", RunSelfTest},
    {"factory-reset", "factory-reset [LINK OPTIONS]", "restore the printer's factory settings", RunFactoryReset},
    {"traditional", "traditional [LINK OPTIONS] [--class 58|76|80]",
     "print the traditional-character sample for the printer class (default: Printer.ini)", RunTraditional},
};

} // namespace
} // namespace quorlin::cli
