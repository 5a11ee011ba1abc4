#include "netadmin/ChildProcess.h"

#include "link/TcpConnection.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace quorlin::netadmin {
namespace {

using Clock = std::chrono::steady_clock;
// How long a child may take to end after SIGINT before it is killed.
constexpr std::chrono::milliseconds kEndGrace{1000};

// posix_spawn's attribute and file-action objects, released whatever happens.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void SendLines(std::string& pending, bool all, const std::function<void(std::string_view)>& onLine)
{
    std::size_t from = 0;
    for (std::size_t end; (end = pending.find('\n', from)) != std::string::npos; from = end + 1) {
        std::string_view line(pending.data() + from, end - from);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        onLine(line);
    }
    pending.erase(0, from);
    if (!pending.empty() && (all || pending.size() >= ChildProcess::kMaxLine)) {
        onLine(pending);
        pending.clear();
    }
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
    int pipeFds[2];
    if (argv.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::system_error(argv.empty() ? EINVAL : errno, std::generic_category(), "pipe");
    m_output.reset(pipeFds[0]);
    const link::UniqueFd writeEnd(pipeFds[1]);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), 1);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), 2);
    // The child starts with no blocked signals and default handlers, whatever this process set
    // (SIGPIPE is ignored here; a stop is delivered as SIGINT).
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (const int error = ::posix_spawnp(&m_pid, args[0], &setup.actions, &setup.attributes, args.data(), environ)) {
        m_pid = -1;
        throw std::system_error(error, std::generic_category(), argv[0]);
    }
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        Reap();
    }
}

bool ChildProcess::ReadSome(std::string& pending, const std::function<void(std::string_view)>& onLine)
{
    char buffer[4096];
    const ssize_t n = ::read(m_output.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
        return true;
    if (n <= 0)
        return false;
    pending.append(buffer, static_cast<std::size_t>(n));
    SendLines(pending, false, onLine);
    return true;
}

int ChildProcess::Reap()
{
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != m_pid)
        return -1;
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int ChildProcess::Run(const std::function<void(std::string_view)>& onLine, const StopSignal& stop)
{
    std::string pending;
    bool open = true;
    while (open && stop.WaitReadable(m_output.get()) != StopSignal::Wake::Stopped)
        open = ReadSome(pending, onLine);
    if (open) {
        ::kill(m_pid, SIGINT);
        const auto until = Clock::now() + kEndGrace;
        while (open) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            pollfd p{m_output.get(), POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            open = ReadSome(pending, onLine);
        }
        if (open)
            ::kill(m_pid, SIGKILL);
    }
    SendLines(pending, true, onLine);
    return Reap();
}

std::vector<std::string> PingArguments(std::uint32_t address)
{
    // Debian's ping goes on until it is interrupted, like "ping -t" elsewhere; -n keeps it from
    // waiting on name lookups of the replies.
    return {"ping", "-n", FormatIpv4(address)};
}

} // namespace quorlin::netadmin
