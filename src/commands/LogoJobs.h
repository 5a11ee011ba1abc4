#pragma once

#include "imaging/LogoCommands.h"
#include "link/LinkWorker.h"

#include <chrono>
#include <vector>

// The printer jobs of the logo and picture commands, shared by their dialogs and quorlinctl: the
// blocks of a logo builder go out one after the other while the link is held.
namespace quorlin::commands {

struct PictureSend {
    std::vector<imaging::Block> blocks;
    // Report lines (English keys) that replace the link's own report: `success` when every block
    // went out, `failure` otherwise. Null keeps the link's report.
    const char* success = nullptr;
    const char* failure = nullptr;
    // A download into the printer's memory: the network connection is made afresh for it and
    // closed after it, and the link waits while the printer writes its memory, so that nothing
    // sent next lands in the middle of that.
    bool download = false;
};

// Sends the blocks in order, each in one write, a later one only when the one before went through
// (no feed or cut after a print command that failed). Progress counts bytes over all blocks; a
// stop ends the job between pieces of a block or during a wait. Leaves its report in StatusText.
Job SendPicture(PictureSend send);

// How long the printer is given after a download: before the status is read, and after the
// connection is closed again.
inline constexpr std::chrono::milliseconds kDownloadStatusWait{200};
inline constexpr std::chrono::milliseconds kDownloadSettleWait{700};

} // namespace quorlin::commands
