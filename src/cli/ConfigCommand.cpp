#include "cli/ConfigCommand.h"

#include "commands/SettingText.h"

namespace quorlin::cli {

int RunBuilt(std::string_view command, const Arguments& args, const commands::Built& built, commands::SendReport report,
             const commands::KeepSetting& keep)
{
    if (!built.ok())
        Refuse(command, built.refusal());
    const EffectiveLink link = ResolveLink(args);
    if (const auto note = commands::TakeSettingTextNote(built))
        PrintError(std::string(command) + ": " + *note);
    const int status = RunPrinterJob(link, args, commands::SendBlocks(built.blocks(), report));
    const commands::Kept kept = commands::KeepWhenReached(status == kExitOk, link.config, keep);
    for (const std::string& message : commands::KeptMessages(kept))
        PrintError(std::string(command) + ": " + message);
    return kept.fileWritten ? status : kExitFailed;
}

} // namespace quorlin::cli
