#pragma once

#include "link/UniqueFd.h"

#include <chrono>
#include <optional>

// A stop request that wakes every wait on it at once. Workers wait on its descriptor beside
// their socket or pipe, so stopping never has to wait for a receive or a pause to run out.
// Request() and every wait may be called from any thread.
namespace quorlin::netadmin {

class StopSignal {
public:
    // Throws std::system_error when the system has no descriptor left for it.
    StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Request();
    bool Requested() const;

    // Pauses for `duration`; true when the pause ended because a stop was requested.
    bool WaitFor(std::chrono::milliseconds duration) const;

    enum class Wake { Ready, Stopped, TimedOut, Failed };
    // Waits until `fd` has something to read, a stop is requested or `timeout` passes (no
    // timeout: waits as long as it takes). A stop wins over a ready descriptor.
    Wake WaitReadable(int fd, std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

private:
    link::UniqueFd m_event;
};

} // namespace quorlin::netadmin
