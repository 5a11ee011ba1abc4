#include "link/TcpConnection.h"

#include "console/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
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

// Waits for `events`; >0 ready, 0 timed out, <0 the wait failed.
int Wait(int fd, short events, milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::ceil<milliseconds>(until - Clock::now()).count();
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (r >= 0 || errno != EINTR)
            return r;
    }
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

int TcpConnection::Connect(const Ipv4Target& target, milliseconds timeout)
{
    Close();
    int result = kConnectTimedOut;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(kRetryPause);
            FlushNeighbourEntries(target.address);
        }
        result = Attempt(target, timeout);
        if (result == kConnectOk || result == kConnectNoSocket || result == kConnectOptionFailed)
            return result;
    }
    return result;
}

int TcpConnection::Attempt(const Ipv4Target& target, milliseconds timeout)
{
    link::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return kConnectNoSocket;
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
    if (errno != EINPROGRESS)
        return kConnectFailed;
    const int ready = Wait(fd.get(), POLLIN | POLLOUT, timeout);
    if (ready == 0)
        return kConnectTimedOut;
    // A refused or unreachable connection also wakes the wait; only SO_ERROR tells them apart.
    int error = 0;
    socklen_t size = sizeof error;
    if (ready < 0 || ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return kConnectFailed;
    m_socket = std::move(fd);
    return kConnectOk;
}

long TcpConnection::SendBytes(const void* data, std::size_t length)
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
        if (Wait(m_socket.get(), POLLOUT, kSendStall) <= 0) {
            errno = ETIMEDOUT;
            return -1;
        }
    } while (done < length);
    return static_cast<long>(done);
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
