#pragma once

#include "link/DeviceIo.h"
#include "link/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The parallel port channel: LPTn names (LPT1 is /dev/lp0) or a device path.
namespace quorlin::link {

// Opens the port for reading and writing, held exclusively. Invalid when it cannot be opened.
UniqueFd OpenParallel(std::string_view name);

// The write time limit of the port: 1 ms per byte plus 2000 ms.
Millis ParallelWriteLimit(std::uint64_t length);

} // namespace quorlin::link
