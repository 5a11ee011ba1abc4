#include "link/TcpConnection.h"

#include "console/Log.h"
#include "link/DeviceIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>

namespace quorlin {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kAttempts = 3;
constexpr milliseconds kRetryPause{500};
constexpr milliseconds kSendStall{10000};
constexpr int kKeepIdleSeconds = 2;
constexpr int kKeepIntervalSeconds = 1;

bool SetInt(int fd, int level, int option, int value)
{
    return ::setsockopt(fd, level, option, &value, sizeof value) == 0;
}

// Waits for `events`; >0 ready, 0 timed out, <0 the wait failed or was stopped (ECANCELED).
int Wait(int fd, short events, milliseconds timeout, const StopToken* stop)
{
    const auto until = Clock::now() + timeout;
    for (;;) {
        if (stop && stop->Requested()) {
            errno = ECANCELED;
            return -1;
        }
        const auto left = std::chrono::ceil<milliseconds>(until - Clock::now());
        const auto slice = stop ? std::min(left, milliseconds(kStopSlice)) : left;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::max(slice, milliseconds(0)).count()));
        if (r > 0 || (r < 0 && errno != EINTR))
            return r;
        if (r == 0 && Clock::now() >= until)
            return 0;
    }
}

// Bytes sent but not yet acknowledged by the peer.
int Unacknowledged(int fd)
{
    int queued = 0;
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

} // namespace

std::optional<std::uint32_t> ParseIpv4(std::string_view text)
{
    std::uint32_t address = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            if (p == end || *p != '.')
                return std::nullopt;
            ++p;
        }
        unsigned value = 0;
        const auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc() || value > 255 || next - p > 3)
            return std::nullopt;
        address = address << 8 | value;
        p = next;
    }
    if (p != end)
        return std::nullopt;
    return address;
}

std::string FormatIpv4(std::uint32_t address)
{
    return std::to_string(address >> 24) + '.' + std::to_string(address >> 16 & 0xFF) + '.' +
           std::to_string(address >> 8 & 0xFF) + '.' + std::to_string(address & 0xFF);
}

bool StartSockets()
{
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

int TcpConnection::Connect(const Ipv4Target& target, milliseconds timeout, const StopToken* stop,
                           const std::function<void(int)>& onAttempt)
{
    Close();
    int result = kConnectTimedOut;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            const bool paused = stop ? stop->Pause(kRetryPause) : (std::this_thread::sleep_for(kRetryPause), true);
            if (!paused) {
                m_lastError = ECANCELED;
                return kConnectFailed;
            }
            FlushNeighbourEntries(target.address);
        }
        if (onAttempt)
            onAttempt(attempt + 1);
        m_lastError = 0;
        result = Attempt(target, timeout, stop);
        if (result == kConnectOk || result == kConnectNoSocket || result == kConnectOptionFailed ||
            m_lastError == ECANCELED)
            return result;
    }
    return result;
}

int TcpConnection::Attempt(const Ipv4Target& target, milliseconds timeout, const StopToken* stop)
{
    link::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        m_lastError = errno;
        return kConnectNoSocket;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        QUORLIN_LOG(logger::Level::debug, "Connect", "\nioctlsocket");
        return kConnectOptionFailed;
    }
    if (!SetInt(fd.get(), SOL_SOCKET, SO_KEEPALIVE, 1)) {
        QUORLIN_LOG(logger::Level::debug, "Connect", "setsockopt , {}\n", -1);
        return kConnectOptionFailed;
    }
    if (!SetInt(fd.get(), IPPROTO_TCP, TCP_KEEPIDLE, kKeepIdleSeconds) ||
        !SetInt(fd.get(), IPPROTO_TCP, TCP_KEEPINTVL, kKeepIntervalSeconds))
        return kConnectOptionFailed;

    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(target.port);
    sa.sin_addr.s_addr = htonl(target.address);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) {
        m_socket = std::move(fd);
        return kConnectOk;
    }
    if (errno != EINPROGRESS) {
        m_lastError = errno;
        return kConnectFailed;
    }
    const int ready = Wait(fd.get(), POLLIN | POLLOUT, timeout, stop);
    if (ready == 0) {
        m_lastError = ETIMEDOUT;
        return kConnectTimedOut;
    }
    if (ready < 0) {
        m_lastError = errno;
        return kConnectFailed;
    }
    // A refused or unreachable connection also wakes the wait; only SO_ERROR tells them apart.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        m_lastError = error != 0 ? error : errno;
        return kConnectFailed;
    }
    m_socket = std::move(fd);
    return kConnectOk;
}

long TcpConnection::SendBytes(const void* data, std::size_t length, const StopToken* stop)
{
    if (!m_socket.valid())
        return -1;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    do {
        const ssize_t n = ::send(m_socket.get(), bytes + done, length - done, MSG_NOSIGNAL);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (errno != EAGAIN && errno != EINTR)
            return -1;
        const int ready = Wait(m_socket.get(), POLLOUT, kSendStall, stop);
        if (ready <= 0) {
            if (ready == 0)
                errno = ETIMEDOUT;
            return -1;
        }
    } while (done < length);
    return static_cast<long>(done);
}

bool TcpConnection::WaitAcknowledged(milliseconds stall, const StopToken* stop)
{
    if (!m_socket.valid()) {
        errno = EBADF;
        return false;
    }
    const int fd = m_socket.get();
    return link::WaitForEmptyQueue(
        [fd] {
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0) {
                errno = error;
                return -1;
            }
            const int queued = Unacknowledged(fd);
            return queued >= 0 || errno != EINVAL ? queued : 0; // EINVAL: the system cannot tell; trust the send
        },
        stall, stop);
}

int TcpConnection::WaitReadable(milliseconds wait, const StopToken* stop) const
{
    if (!m_socket.valid()) {
        errno = EBADF;
        return -1;
    }
    return Wait(m_socket.get(), POLLIN, wait, stop);
}

int TcpConnection::PendingError() const
{
    if (!m_socket.valid())
        return EBADF;
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(m_socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
}

long TcpConnection::ReceiveBytes(void* buffer, std::size_t capacity)
{
    if (!m_socket.valid())
        return -1;
    return ::recv(m_socket.get(), buffer, capacity, MSG_DONTWAIT);
}

int TcpConnection::Close()
{
    return m_socket.reset();
}

} // namespace quorlin
