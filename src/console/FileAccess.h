#pragma once

#include "link/UniqueFd.h"

#include <cstdint>
#include <filesystem>
#include <string>

// Opening files that come from outside (chosen, dropped, named on the command line, Printer.ini).
namespace quorlin {

struct OpenedFile {
    link::UniqueFd fd; // invalid on failure
    std::uint64_t size = 0;
    std::string why; // on failure: the reason in words ("No such file or directory", "a FIFO, not a regular file")
    bool valid() const { return fd.valid(); }
};

// Opens `path` for reading without ever blocking (a FIFO with no writer would wait for ever) and
// refuses anything that is not a regular file: folders, devices, FIFOs, sockets.
OpenedFile OpenRegularFile(const std::filesystem::path& path);

} // namespace quorlin
