#pragma once

#include "link/LinkResult.h"

#include <cstdint>
#include <string>

// How a report line names a failed network operation, the same in the window's status line, its
// message boxes and the command line.
namespace quorlin {

// "127.0.0.92:9100: Connection refused": where the operation went and the system's reason it
// failed, in the words the command line uses.
std::string NetFailure(std::uint32_t address, std::uint16_t port, const LinkResult& result);

// A report line with the target and reason of a failure after it: "TEXT (REASON)"; the text
// alone when there is no reason.
std::string WithReason(const std::string& report, const std::string& reason);

} // namespace quorlin
