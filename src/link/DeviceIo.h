#pragma once

#include "link/StopToken.h"
#include "link/UniqueFd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

// Blocking-with-deadline I/O on the link's device nodes. Every descriptor the link opens is
// non-blocking; waits happen in poll() so that no read or write can hang the caller for ever.
namespace quorlin::link {

using Millis = std::chrono::milliseconds;

// A total time limit that never applies, for writes bounded only by their stall limit.
inline constexpr Millis kNoTotalLimit = std::chrono::hours(24 * 7);

// QUORLIN_DEV_ROOT, or /dev. Port names such as LPT1 and COM3 resolve below it.
std::filesystem::path DeviceRoot();

// Maps a port name to a device node: "<prefix>n" becomes <root>/<node>(n-1) (LPT1 -> lp0,
// COM1 -> ttyS0), an absolute path stays as given, any other name is looked up under the root.
std::filesystem::path ResolvePortName(std::string_view name, std::string_view prefix, std::string_view node);

// Opens a device node non-blocking and close-on-exec and holds it exclusively, so that a second
// opener (this tool or another) fails as long as the first keeps it. Invalid on any failure, with
// errno telling why (EWOULDBLOCK: another holder).
UniqueFd OpenExclusive(const std::filesystem::path& path, int accessMode);

// Writes the whole block. Fails (false, errno set) when `total` passes before the last byte is
// accepted or the device accepts nothing for `stall` (ETIMEDOUT), when `stop` is requested
// (ECANCELED), or on a device error. An empty block succeeds without touching the device.
bool WriteBlock(int fd, const std::uint8_t* data, std::size_t length, Millis total, Millis stall,
                const StopToken* stop = nullptr);

// Waits until `queued()` reports an empty queue (bytes still to leave: a line's output, a socket's
// unacknowledged data); true then. `queued` returns the count, 0 when empty, or -1 with errno set
// when the queue failed. Fails with ETIMEDOUT when the count stands still for `stall`, and with
// ECANCELED on a stop.
bool WaitForEmptyQueue(const std::function<int()>& queued, Millis stall, const StopToken* stop = nullptr);

// Reads until `capacity` bytes arrived or `timeout` passed; the count read (0: nothing came), or
// -1 with errno when the device reports an error or has gone away, or when `stop` is requested
// before anything arrived (ECANCELED).
long ReadWithin(int fd, std::uint8_t* buffer, std::size_t capacity, Millis timeout, const StopToken* stop = nullptr);

// The line's read time-out: 20 ms per byte asked for plus 20 ms.
Millis ReadTimeoutFor(std::size_t capacity);

// Discards input still queued in the driver (replies nobody read); devices that are not terminals
// ignore it.
void Purge(int fd);

} // namespace quorlin::link
