#pragma once

#include "console/Composer.h"
#include "link/ByteSource.h"
#include "link/LinkWorker.h"

#include <filesystem>
#include <memory>
#include <string_view>

// The main window's printer jobs, shared with the command line: each is one function here, run
// on the link worker by the window and synchronously by quorlinctl. Every job leaves its own
// report in StatusText. The jobs that send files and blocks report their progress in bytes.
namespace quorlin::jobs {

// Opens the cash drawer; reports "Open the cash box success" or "Failed to open the cash box".
Job OpenDrawer();
// Sends one fixed block (cut, self-test page, factory reset); the link's report stays.
Job SendFixed(std::string_view bytes);
// A file's bytes as one block, streamed in bounded memory, with progress.
Job SendFile(std::shared_ptr<FileSource> file);
// The traditional-character sample followed by the cut; the cut goes out even when the sample
// did not.
Job PrintTraditionalSample(std::shared_ptr<FileSource> sample);
// One press of Send: the repetitions of `plan`, showing the status after each and stopping
// between repetitions on request; with `file` the block is streamed from it. The result is the
// first failed send's, or success.
Job SendRepetitions(Repetition plan, std::shared_ptr<FileSource> file = nullptr);

// Opens a file for one of the jobs above; null with `why` set when it cannot be used.
std::shared_ptr<FileSource> OpenFileForSending(const std::filesystem::path& path, std::string& why);

} // namespace quorlin::jobs
