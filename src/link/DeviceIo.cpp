#include "link/DeviceIo.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>

namespace quorlin::link {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events` at most until `until`; true when the descriptor is ready (or in error,
// which the following read or write then reports).
bool WaitFor(int fd, short events, Clock::time_point until)
{
    for (;;) {
        const auto left = std::chrono::ceil<Millis>(until - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return true;
    }
}

} // namespace

std::filesystem::path DeviceRoot()
{
    const char* root = std::getenv("QUORLIN_DEV_ROOT");
    return root && *root ? std::filesystem::path(root) : std::filesystem::path("/dev");
}

std::filesystem::path ResolvePortName(std::string_view name, std::string_view prefix, std::string_view node)
{
    if (name.starts_with('/'))
        return std::filesystem::path(name);
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
        const std::string_view digits = name.substr(prefix.size());
        unsigned number = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (ec == std::errc() && end == digits.data() + digits.size() && number >= 1)
            return DeviceRoot() / (std::string(node) + std::to_string(number - 1));
    }
    return DeviceRoot() / std::filesystem::path(name).filename();
}

UniqueFd OpenExclusive(const std::filesystem::path& path, int accessMode)
{
    UniqueFd fd(::open(path.c_str(), accessMode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return {};
    return fd;
}

bool WriteBlock(int fd, const std::uint8_t* data, std::size_t length, Millis total, Millis stall)
{
    const auto deadline = Clock::now() + total;
    auto stallEnd = Clock::now() + stall;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            stallEnd = Clock::now() + stall;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (!WaitFor(fd, POLLOUT, std::min(deadline, stallEnd)))
            return false;
    }
    return true;
}

long ReadWithin(int fd, std::uint8_t* buffer, std::size_t capacity, Millis timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::size_t got = 0;
    while (got < capacity) {
        const ssize_t n = ::read(fd, buffer + got, capacity - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return got > 0 ? static_cast<long>(got) : -1; // end of file: the device went away
        if (!WaitFor(fd, POLLIN, deadline))
            break;
    }
    return static_cast<long>(got);
}

Millis ReadTimeoutFor(std::size_t capacity)
{
    return Millis(20 * static_cast<long long>(std::min<std::size_t>(capacity, 1u << 24)) + 20);
}

void Purge(int fd)
{
    ::tcflush(fd, TCIOFLUSH);
}

} // namespace quorlin::link
