#pragma once

#include "commands/CommandResult.h"
#include "commands/CommandSettings.h"
#include "link/LinkWorker.h"
#include "link/PrinterLink.h"

#include <functional>
#include <string>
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

// Keeps what the tool remembers of a setting the printer took: Printer.ini keys, the WiFi
// password in the keyring. Runs on the caller's thread once the job is over.
using KeepSetting = std::function<Kept()>;

// Runs `keep` after a job that reached a printer: it succeeded, and the link (`config`) sent its
// bytes to a port, not to a file or a preview's capture. After any other job the tool keeps what
// it had, so that what it remembers is what the printer holds. All kept when nothing ran.
Kept KeepWhenReached(bool jobSucceeded, const PortConfig& config, const KeepSetting& keep);

// What could not be kept, in the interface language, one message each: the settings file that
// could not be written, a WiFi password no keyring took. Empty when all was kept.
std::vector<std::string> KeptMessages(const Kept& kept);

} // namespace quorlin::commands
