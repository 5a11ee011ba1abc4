#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// The far ends of printer links for window tests: a TCP printer on a loopback address of the
// test's own (port 9100) and a pseudo-terminal standing in for a serial port.
namespace quorlin::test {

class TcpPrinter {
public:
    explicit TcpPrinter(const char* address);
    ~TcpPrinter();
    TcpPrinter(const TcpPrinter&) = delete;
    TcpPrinter& operator=(const TcpPrinter&) = delete;

    // Reads until `count` bytes came (accepting the connection first) or `wait` passed.
    QByteArray read(int count, std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
    // Everything that arrives within `wait`.
    QByteArray drain(std::chrono::milliseconds wait = std::chrono::milliseconds(200));
    // The printer goes away: the connection is reset and nothing listens any more.
    void unplug();

private:
    int m_listen = -1;
    int m_peer = -1;
};

// A TCP printer on port 9100 of a loopback address that never answers a connection attempt (its
// one-place queue is taken), as a printer that is switched off.
class SilentPrinter {
public:
    explicit SilentPrinter(const char* address);
    ~SilentPrinter();
    SilentPrinter(const SilentPrinter&) = delete;
    SilentPrinter& operator=(const SilentPrinter&) = delete;

private:
    int m_listen = -1;
    int m_fillers[2] = {-1, -1};
};

class PtyPrinter {
public:
    PtyPrinter();
    ~PtyPrinter();
    PtyPrinter(const PtyPrinter&) = delete;
    PtyPrinter& operator=(const PtyPrinter&) = delete;

    const std::string& path() const { return m_path; }
    QByteArray read(int count, std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
    QByteArray drain(std::chrono::milliseconds wait = std::chrono::milliseconds(200));

private:
    void readLoop();

    int m_master = -1;
    std::string m_path;
    // The printer reads all the time, as a real one does: the link discards what is still
    // unread in the line's buffer before each block.
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    QByteArray m_received;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

} // namespace quorlin::test
