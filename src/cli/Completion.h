#pragma once

#include <string>
#include <string_view>
#include <vector>

// Shell completion answered by the program itself, so that it always knows every command and
// option there is. The bash function (packaging/bash-completion/quorlinctl) runs
// `quorlinctl --complete WORD...` with the words typed after the program's name, the last one
// the word under the cursor (empty at a blank), and offers what comes back.
namespace quorlin::cli {

inline constexpr std::string_view kCompleteOption = "--complete";

// Asks the shell to offer file names as well.
inline constexpr std::string_view kCompleteFiles = "@files";

// The candidates that begin with the last of `words`, one a line, and kCompleteFiles where a file
// name fits. An option's value is completed from its choices ("lpt|com|usb|net"), file names
// where its placeholder names a file (FILE, PATH, DIR, IMAGE, OUT), and --device from the serial
// and parallel ports present. The first argument is completed from the choices that begin the
// command's synopsis ("mono|logo|nv FILE..."), any other from file names. A word "--name=" gets
// candidates of that form.
std::vector<std::string> Complete(const std::vector<std::string_view>& words);

} // namespace quorlin::cli
