#pragma once

#include "commands/CommandResult.h"
#include "link/LinkWorker.h"

#include <vector>

// The printer job of a configuration command, shared by the dialogs and the command line.
namespace quorlin::commands {

// Report lines (English keys) that replace the link's own report once every block was sent:
// `success` when all of them went out, `failure` otherwise. Null keeps the link's report.
struct SendReport {
    const char* success = nullptr;
    const char* failure = nullptr;
};

// Sends the blocks in order while holding the link, so that no other bytes land between them or
// during their pauses. Each block goes out in one write; a failed block does not stop the ones
// after it (each is a command of its own). A stop ends the job between blocks or during a pause.
// The result is the first failure's, or success.
Job SendBlocks(std::vector<Block> blocks, SendReport report = {});

} // namespace quorlin::commands
