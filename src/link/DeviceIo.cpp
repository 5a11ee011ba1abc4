#include "link/DeviceIo.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <thread>
#include <utility>

namespace quorlin::link {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events`, at most until `until` and never longer than one slice, after which the
// caller simply retries: a driver whose poll support is missing or unreliable cannot hold up a
// transfer that could go on.
void WaitSlice(int fd, short events, Clock::time_point until)
{
    const auto left = std::chrono::ceil<Millis>(until - Clock::now());
    pollfd p{fd, events, 0};
    ::poll(&p, 1, static_cast<int>(std::clamp(left, Millis(0), Millis(kStopSlice)).count()));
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
    if (!fd.valid())
        return {};
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        fd.reset();
        errno = error;
        return {};
    }
    return fd;
}

bool WriteBlock(int fd, const std::uint8_t* data, std::size_t length, Millis total, Millis stall, const StopToken* stop)
{
    const auto deadline = Clock::now() + total;
    auto stallEnd = Clock::now() + stall;
    std::size_t done = 0;
    bool waited = false;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            stallEnd = Clock::now() + stall;
            waited = false;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const auto limit = std::min(deadline, stallEnd);
        if (Clock::now() >= limit) {
            errno = ETIMEDOUT;
            return false;
        }
        if (stop && stop->Requested()) {
            errno = ECANCELED;
            return false;
        }
        // Drivers without poll support (the parallel port) always look ready: pace the retries.
        if (std::exchange(waited, true))
            std::this_thread::sleep_for(Millis(2));
        WaitSlice(fd, POLLOUT, limit);
    }
    return true;
}

bool WaitForEmptyQueue(const std::function<int()>& queued, Millis stall, const StopToken* stop)
{
    int last = -1;
    auto stallEnd = Clock::now() + stall;
    for (;;) {
        const int now = queued();
        if (now <= 0)
            return now == 0;
        if (now != last) {
            last = now;
            stallEnd = Clock::now() + stall;
        } else if (Clock::now() >= stallEnd) {
            errno = ETIMEDOUT;
            return false;
        }
        if (stop && stop->Requested()) {
            errno = ECANCELED;
            return false;
        }
        std::this_thread::sleep_for(Millis(5));
    }
}

long ReadWithin(int fd, std::uint8_t* buffer, std::size_t capacity, Millis timeout, const StopToken* stop)
{
    const auto deadline = Clock::now() + timeout;
    std::size_t got = 0;
    while (got < capacity) {
        const ssize_t n = ::read(fd, buffer + got, capacity - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0)
            errno = ENODEV; // end of file: the device went away
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return got > 0 ? static_cast<long>(got) : -1;
        if (Clock::now() >= deadline)
            break;
        if (stop && stop->Requested()) {
            if (got > 0)
                break;
            errno = ECANCELED;
            return -1;
        }
        WaitSlice(fd, POLLIN, deadline);
    }
    return static_cast<long>(got);
}

Millis ReadTimeoutFor(std::size_t capacity)
{
    return Millis(20 * static_cast<long long>(std::min<std::size_t>(capacity, 1u << 24)) + 20);
}

void Purge(int fd)
{
    // Output is left alone: every block before this one was reported sent, and a line that cannot
    // tell what it still holds (a pseudo-terminal) would lose it unread. A serial line has no
    // output left anyway, since each send drains it.
    ::tcflush(fd, TCIFLUSH);
}

} // namespace quorlin::link
