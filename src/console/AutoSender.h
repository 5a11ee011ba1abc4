#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Automatic sending: one worker thread that sends one block every period until it is stopped or a
// send fails. Only one worker exists at a time: Start stops and joins a previous one first.
// Start, Stop and the destructor are called from the window's thread; the hooks run on the worker.
namespace quorlin {

struct AutoSendHooks {
    std::function<bool(std::string_view)> send;     // SendData
    std::function<std::string()> lastReport;        // StatusText
    std::function<void(const std::string&)> report; // store as StatusText and show it
    std::function<std::int64_t()> sentTotal;        // SentTotal
    std::function<void()> finished;                 // the worker has ended (any reason)
};

class AutoSender {
public:
    explicit AutoSender(AutoSendHooks hooks);
    ~AutoSender();
    AutoSender(const AutoSender&) = delete;
    AutoSender& operator=(const AutoSender&) = delete;

    void Start(std::string block, std::chrono::milliseconds period);
    // Clears the running flag and wakes the worker from its pause; it ends after its current send.
    void Stop();
    bool Running() const;
    // Stops the worker and waits until it has ended.
    void Shutdown();

private:
    void Run(std::string block, std::chrono::milliseconds period);
    void Join();

    AutoSendHooks m_hooks;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false;
    bool m_alive = false;
    std::thread m_worker;
};

} // namespace quorlin
