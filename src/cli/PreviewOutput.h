#pragma once

#include "cli/Command.h"
#include "preview/Previewer.h"

#include <filesystem>
#include <string>

// What `preview` and every sending command's --preview share: the paper to preview on, the check
// of the picture's file name, and the picture with its summary line.
namespace quorlin::cli {

// The printer to preview on: the paper of --paper 58|80, else of the printer class in Printer.ini;
// the language of --language, else the one the code page in Printer.ini needs.
preview::Setup PreviewSetup(const Arguments& args);

// Refuses (UsageError) a picture file that cannot be written: no name, a folder, a missing folder.
void CheckPreviewFile(const std::filesystem::path& png);

// Writes the picture and prints the summary on standard output (with `listCommands`, the commands
// follow, one a line). kExitOk, or kExitFailed after the reason when the file cannot be written.
int WritePreview(const preview::JobPreview& preview, const std::filesystem::path& png, bool listCommands = false);

} // namespace quorlin::cli
