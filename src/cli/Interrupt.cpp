#include "cli/Interrupt.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quorlin::cli {
namespace {

// The handler only writes to this pipe; the watcher thread reads it. kSignalled comes from the
// handler, kQuit from the destructor, which so ends the watcher at once.
int g_pipe[2] = {-1, -1};
constexpr char kSignalled = 's';
constexpr char kQuit = 'q';

} // namespace

StopOnInterrupt::StopOnInterrupt(std::function<void()> onInterrupt)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = [](int) {
        const int saved = errno;
        [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &kSignalled, 1);
        errno = saved;
    };
    ::sigaction(SIGINT, &action, &m_oldInt);
    ::sigaction(SIGTERM, &action, &m_oldTerm);
    m_watcher = std::thread([this, onInterrupt = std::move(onInterrupt)] {
        pollfd p{g_pipe[0], POLLIN, 0};
        while (!m_quit) {
            if (::poll(&p, 1, -1) <= 0)
                continue;
            for (char c; ::read(g_pipe[0], &c, 1) > 0;)
                if (c == kSignalled && !m_quit)
                    onInterrupt();
        }
    });
}

StopOnInterrupt::~StopOnInterrupt()
{
    if (!m_watcher.joinable())
        return;
    m_quit = true;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &kQuit, 1);
    m_watcher.join();
    ::sigaction(SIGINT, &m_oldInt, nullptr);
    ::sigaction(SIGTERM, &m_oldTerm, nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

} // namespace quorlin::cli
