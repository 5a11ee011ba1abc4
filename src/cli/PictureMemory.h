#pragma once

#include "cli/Command.h"

#include <string>
#include <string_view>
#include <vector>

// The downloads into the printer's picture memory, each reached by two commands: logo download
// and its alias image logo, nv define and its alias image nv. One set of checks and one job for
// both names; `command` names the one the user typed in refusals.
namespace quorlin::cli {

// One to six pictures as the printer's logos (FS q), each scaled down to `maxWidth` dots; nothing
// is sent when one of them cannot be read.
int DownloadLogos(const Arguments& args, std::string_view command, const std::vector<std::string>& files, int maxWidth);

// One NV graphic (GS ( L) at its own size under the key codes; kc1 must lie in 32 to 126.
int DefineNvGraphic(const Arguments& args, std::string_view command, const std::string& path, int kc1, int kc2);

} // namespace quorlin::cli
