#include "support/RunCtl.h"

#include "support/TempDir.h"

#include <atomic>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorlin::test {
namespace {

std::string Drain(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// Runs argv[0] with `prepare` called in the child before exec.
template <typename Prepare> CtlOutcome Run(std::vector<std::string> args, Prepare prepare)
{
    int out[2], err[2];
    if (args.empty() || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        prepare();
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // Both pipes drain at once so that a chatty child never blocks on the other one.
    auto errText = std::async(std::launch::async, Drain, err[0]);
    CtlOutcome outcome;
    outcome.out = Drain(out[0]);
    outcome.err = errText.get();
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

} // namespace

CtlOutcome RunProgram(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env)
{
    return Run(std::move(args), [&] {
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
    });
}

namespace {

// Runs quorlinctl behind `launcher` (empty, or a program that runs it as another user) with
// `prepare` called in the child before exec.
template <typename Prepare>
CtlOutcome RunCtl(const std::filesystem::path& settingsDir, std::vector<std::string> args,
                  const std::optional<std::string>& input, std::vector<std::string> launcher, Prepare prepare)
{
    const auto ini = settingsDir / "Printer.ini";
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(ini, ec)))
        WriteFile(ini, std::string("[Printer Address]\nIP=") + kNowhereAddress + "\n");
    // Standard input comes from a file of its own, so that the child never waits for a terminal.
    const auto inputFile = settingsDir / ".stdin";
    WriteFile(inputFile, input.value_or(""));
    launcher.push_back(QUORLINCTL);
    args.insert(args.begin(), launcher.begin(), launcher.end());
    return Run(std::move(args), [&] {
        const int in = ::open(inputFile.c_str(), O_RDONLY);
        ::dup2(in, 0);
        ::setenv("QUORLIN_CONFIG_DIR", settingsDir.c_str(), 1);
        ::setenv("QUORLIN_LOG_DIR", (settingsDir / "logs").c_str(), 1);
        ::setenv("QUORLIN_CACHE_DIR", (settingsDir / "cache").c_str(), 1);
        prepare();
    });
}

} // namespace

CtlOutcome RunQuorlinctl(const std::filesystem::path& settingsDir, std::vector<std::string> args,
                         const std::optional<std::string>& input)
{
    return RunCtl(settingsDir, std::move(args), input, {}, [] {});
}

bool CanSwitchUser()
{
    return ::geteuid() == 0;
}

CtlOutcome RunQuorlinctlUnprivileged(const std::filesystem::path& settingsDir, std::vector<std::string> args,
                                     bool settingsWritable, const std::optional<std::string>& input)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const fs::path& folder : {settingsDir, settingsDir / "logs"})
        fs::permissions(folder, fs::perms::all, ec);
    if (!settingsWritable)
        fs::permissions(settingsDir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ec);
    const std::string id = std::to_string(kNobody);
    return RunCtl(settingsDir, std::move(args), input, {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"},
                  [] {});
}

CtlOutcome RunQuorlinctlOnTerminal(const std::filesystem::path& settingsDir, std::vector<std::string> args)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const std::string slavePath = ::ptsname(master);
    // Held open here as well, so that reading the master never fails while the child runs.
    const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::string written;
    std::atomic<bool> ended{false};
    std::thread reader([&] {
        char buffer[4096];
        pollfd p{master, POLLIN, 0};
        for (;;) {
            if (::poll(&p, 1, 50) > 0) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    written.append(buffer, static_cast<std::size_t>(n));
                else
                    break;
            } else if (ended) {
                break;
            }
        }
    });
    CtlOutcome outcome = RunCtl(settingsDir, std::move(args), std::nullopt, {}, [&] {
        const int terminal = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
        ::dup2(terminal, 2);
    });
    ended = true;
    reader.join();
    ::close(slave);
    ::close(master);
    outcome.err = written;
    return outcome;
}

} // namespace quorlin::test
