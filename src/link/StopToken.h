#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// A request to stop, set from one thread (the window's Stop, a signal handler's thread) and seen by
// the waits of another. Waits on devices and sockets check it between short slices, so a stop takes
// effect within one slice; pauses wake at once.
namespace quorlin {

class StopToken {
public:
    void Request()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_requested = true;
        }
        m_wake.notify_all();
    }

    void Reset()
    {
        const std::lock_guard lock(m_mutex);
        m_requested = false;
    }

    bool Requested() const { return m_requested.load(); }

    // Sleeps for `time` unless a stop comes first; false when it was stopped.
    bool Pause(std::chrono::milliseconds time) const
    {
        std::unique_lock lock(m_mutex);
        return !m_wake.wait_for(lock, time, [this] { return m_requested.load(); });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake;
    std::atomic<bool> m_requested{false};
};

// The longest a wait runs before it looks at its StopToken again.
inline constexpr std::chrono::milliseconds kStopSlice{50};

} // namespace quorlin
