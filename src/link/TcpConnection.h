#pragma once

#include "link/StopToken.h"
#include "link/UniqueFd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A plain TCP connection to a printer: port 9100 for printing, 4000 for the configuration and
// status commands. Each connection is used by one thread at a time (its owner); it keeps no
// shared state apart from the system's neighbour table.
namespace quorlin {

inline constexpr std::uint16_t kPrinterPort = 9100;

// Results of TcpConnection::Connect.
inline constexpr int kConnectOk = 1;
inline constexpr int kConnectNoSocket = -1;     // creating the socket failed
inline constexpr int kConnectOptionFailed = -2; // non-blocking mode or keep-alive refused
inline constexpr int kConnectTimedOut = -3;     // the last attempt ran into the time-out
inline constexpr int kConnectFailed = -4;       // the last attempt failed (refused, unreachable)

// An IPv4 target in host order (192.168.1.100 is 0xC0A80164).
struct Ipv4Target {
    std::uint32_t address = 0;
    std::uint16_t port = kPrinterPort;
};

// Strict dotted-quad form "a.b.c.d", each field 0 to 255.
std::optional<std::uint32_t> ParseIpv4(std::string_view text);
std::string FormatIpv4(std::uint32_t address);

// Prepares the process for socket and device writes: a peer or device that went away makes a
// write fail instead of ending the process (SIGPIPE is ignored). Always true on Linux; call once
// at start.
bool StartSockets();

class TcpConnection {
public:
    TcpConnection() = default;
    TcpConnection(TcpConnection&&) noexcept = default;
    TcpConnection& operator=(TcpConnection&&) noexcept = default;

    // Connects from a fresh socket (an open one is closed first): non-blocking connect with
    // keep-alive (2 s idle, 1 s interval), waits at most `timeout`, three attempts with a 500 ms
    // pause and a neighbour-table flush for the target between them. Returns one of the
    // kConnect* results; on every failure the connection stays closed and LastError() tells why.
    // A stop request abandons the attempt in progress (kConnectFailed, ECANCELED). `onAttempt`
    // hears of each attempt (1 to 3) before it starts. The socket stays non-blocking:
    // ReceiveBytes never waits.
    int Connect(const Ipv4Target& target, std::chrono::milliseconds timeout, const StopToken* stop = nullptr,
                const std::function<void(int)>& onAttempt = {});

    // Sends the whole block, waiting while the peer's window is full (at most 10 s without
    // progress). Returns the bytes sent (the whole length) or -1 on error, stall or stop
    // (errno tells which).
    long SendBytes(const void* data, std::size_t length, const StopToken* stop = nullptr);

    // Waits until the peer has acknowledged everything sent so far (the socket's unacknowledged
    // output is empty). Fails with ETIMEDOUT when nothing more is acknowledged for `stall`, with
    // the socket's error when the connection fails meanwhile, and with ECANCELED on a stop.
    bool WaitAcknowledged(std::chrono::milliseconds stall, const StopToken* stop = nullptr);

    // Waits until a reply can be read: >0 ready, 0 when `wait` passed, <0 on error or stop (errno).
    int WaitReadable(std::chrono::milliseconds wait, const StopToken* stop = nullptr) const;

    // The error the connection has run into since it was last looked at (ECONNRESET when the peer
    // reset it), 0 while it is sound. An orderly close by the peer is no error: what it
    // acknowledged has arrived.
    int PendingError() const;

    // Returns the bytes received, 0 when the peer closed, -1 on error or when nothing has
    // arrived yet.
    long ReceiveBytes(void* buffer, std::size_t capacity);

    // Closes the socket; the close result, or -1 when it was already closed.
    int Close();

    bool IsOpen() const { return m_socket.valid(); }
    int Handle() const { return m_socket.get(); }
    // The errno of the last failed Connect attempt (ETIMEDOUT when it ran into the time-out).
    int LastError() const { return m_lastError; }

private:
    int Attempt(const Ipv4Target& target, std::chrono::milliseconds timeout, const StopToken* stop);

    link::UniqueFd m_socket;
    int m_lastError = 0;
};

// Drops the neighbour (ARP) entries of `address` (host order) so that the next attempt resolves
// it afresh. Does nothing, silently, without the privilege to change the table.
void FlushNeighbourEntries(std::uint32_t address);

} // namespace quorlin
