#include "commands/LogoJobs.h"

#include "console/Translate.h"
#include "link/ByteSource.h"
#include "link/PrinterLink.h"

namespace quorlin::commands {

Job SendPicture(PictureSend send)
{
    return [send = std::move(send)](JobControl& control) {
        const auto session = Link().Session();
        // The pauses give a printer time to store a download; bytes going to a file need none.
        const bool settle = send.download && Link().Config().outputFile.empty();
        std::int64_t total = 0;
        for (const imaging::Block& block : send.blocks)
            total += static_cast<std::int64_t>(block.size());
        if (settle)
            CloseSocket();
        LinkResult outcome = LinkResult::Success();
        std::int64_t done = 0;
        for (const imaging::Block& block : send.blocks) {
            if (control.Stopped())
                return LinkResult::Failure(LinkStatus::Cancelled);
            MemorySource source{std::span<const std::uint8_t>(block)};
            outcome = Link().SendData(source, [&](std::uint64_t sent, std::uint64_t) {
                control.Progress(done + static_cast<std::int64_t>(sent), total);
            });
            if (!outcome)
                break;
            done += static_cast<std::int64_t>(block.size());
        }
        if (const char* key = outcome ? send.success : send.failure)
            SetStatusText(TranslateU8(key));
        if (settle) {
            const StopToken& stop = Link().StopSignal();
            if (!stop.Pause(kDownloadStatusWait))
                return LinkResult::Failure(LinkStatus::Cancelled);
            CloseSocket();
            if (!stop.Pause(kDownloadSettleWait))
                return LinkResult::Failure(LinkStatus::Cancelled);
        }
        return outcome;
    };
}

} // namespace quorlin::commands
