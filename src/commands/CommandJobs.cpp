#include "commands/CommandJobs.h"

#include "console/Translate.h"
#include "link/PrinterLink.h"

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

} // namespace quorlin::commands
