#pragma once

#include "cli/Command.h"
#include "cli/LinkOptions.h"
#include "commands/CommandJobs.h"
#include "console/MainSettings.h"

#include <string>
#include <string_view>

// What the printer-setting commands share: a refused choice ends with exit 2 and the accepted
// values, nothing sent; built blocks go out as one job, in order, on the link of the options, and
// what the tool keeps of the setting follows a job that reached a printer.
namespace quorlin::cli {

[[noreturn]] inline void Refuse(std::string_view command, const commands::Refusal& refusal)
{
    std::string message = std::string(command) + ": " + refusal.message();
    if (!refusal.allowed.empty() && message.find(refusal.allowed) == std::string::npos)
        message += " (accepted: " + refusal.allowed + ")";
    throw UsageError(message);
}

// Sends the built blocks; a refusal ends with exit 2. After a job that reached a printer, `keep`
// stores what the tool remembers of the setting: a settings file that could not be written is
// told on standard error and exits 1, a WiFi password no keyring took is told only. A preview or
// --output keeps nothing. A note that typed texts went out in another code page goes first.
int RunBuilt(std::string_view command, const Arguments& args, const commands::Built& built,
             commands::SendReport report = {}, const commands::KeepSetting& keep = {});

// The Windows code page typed texts become printer bytes with, as the window uses it.
inline int TextCodePage()
{
    return LoadMainSettings().codePage;
}

// --class 58|76|80, else Printer.ini's printer class: 0 POS-58, 1 POS-76, 2 POS-80.
inline int PrinterClassOption(const Arguments& args)
{
    const auto value = args.Value("--class");
    if (!value)
        return LoadMainSettings().printerSelect;
    const int chosen = *value == "58" ? 0 : *value == "76" ? 1 : *value == "80" ? 2 : -1;
    if (chosen < 0)
        throw UsageError("--class takes 58, 76 or 80");
    return chosen;
}

} // namespace quorlin::cli
