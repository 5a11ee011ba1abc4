#include "netadmin/StopSignal.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace quorlin::netadmin {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

} // namespace

StopSignal::StopSignal() : m_event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!m_event.valid())
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

void StopSignal::Request()
{
    // The counter is never read back, so it stays readable for every later wait.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_event.get(), &one, sizeof one);
}

bool StopSignal::Requested() const
{
    pollfd p{m_event.get(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

bool StopSignal::WaitFor(milliseconds duration) const
{
    return WaitReadable(-1, duration) == Wake::Stopped;
}

StopSignal::Wake StopSignal::WaitReadable(int fd, std::optional<milliseconds> timeout) const
{
    const auto until = Clock::now() + timeout.value_or(milliseconds(0));
    for (;;) {
        int wait = -1;
        if (timeout) {
            const auto left = std::chrono::ceil<milliseconds>(until - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        // poll() skips a negative descriptor, which makes WaitFor a plain stoppable pause.
        pollfd p[2] = {{m_event.get(), POLLIN, 0}, {fd, POLLIN, 0}};
        const int r = ::poll(p, 2, wait);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return Wake::Failed;
        if (p[0].revents)
            return Wake::Stopped;
        if (r == 0)
            return Wake::TimedOut;
        return Wake::Ready;
    }
}

} // namespace quorlin::netadmin
