#include "commands/CommandJobs.h"

#include "console/Paths.h"
#include "console/Translate.h"

namespace quorlin::commands {

Job SendBlocks(std::vector<Block> blocks, SendReport report)
{
    return [blocks = std::move(blocks), report](JobControl& control) {
        const auto session = Link().Session();
        LinkResult outcome = LinkResult::Success();
        std::int64_t done = 0;
        for (const Block& block : blocks) {
            if (control.Stopped())
                return LinkResult::Failure(LinkStatus::Cancelled);
            const LinkResult sent = SendData(block.bytes);
            if (!sent && outcome)
                outcome = sent;
            control.Progress(++done, static_cast<std::int64_t>(blocks.size()));
            // The printer is still busy with this block (a logo going into its memory).
            if (block.pauseAfter.count() > 0 && !Link().StopSignal().Pause(block.pauseAfter))
                return LinkResult::Failure(LinkStatus::Cancelled);
        }
        if (const char* key = outcome ? report.success : report.failure)
            SetStatusText(TranslateU8(key));
        return outcome;
    };
}

Kept KeepWhenReached(bool jobSucceeded, const PortConfig& config, const KeepSetting& keep)
{
    if (!jobSucceeded || !config.outputFile.empty() || !keep)
        return {};
    return keep();
}

std::vector<std::string> KeptMessages(const Kept& kept)
{
    std::vector<std::string> messages;
    if (!kept.fileWritten)
        messages.push_back(FillMessage("Cannot write the file %1.", {paths::SettingsFile().string()}) + " " +
                           TranslateU8("The printer has the new setting; this computer still keeps the old one."));
    if (!kept.secretKept)
        messages.push_back(TranslateU8("The WiFi password went to the printer, but this computer could not keep it "
                                       "(no desktop keyring answers): type it again next time."));
    return messages;
}

} // namespace quorlin::commands
