#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

// Ctrl+C (SIGINT) or SIGTERM while a command runs: `onInterrupt` is called on a thread of its
// own, never inside the signal handler, so it may stop workers, and the command ends properly
// (ports closed, the report printed). The earlier handlers come back when the object goes. One
// object at a time.
namespace quorlin::cli {

class StopOnInterrupt {
public:
    explicit StopOnInterrupt(std::function<void()> onInterrupt);
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    std::atomic<bool> m_quit{false};
    std::thread m_watcher;
};

} // namespace quorlin::cli
