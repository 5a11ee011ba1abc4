#include "support/RunCtl.h"

#include <fcntl.h>
#include <future>
#include <sys/wait.h>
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

} // namespace

CtlOutcome RunProgram(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env)
{
    int out[2], err[2];
    if (args.empty() || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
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

CtlOutcome RunQuorlinctl(const std::filesystem::path& settingsDir, std::vector<std::string> args)
{
    args.insert(args.begin(), QUORLINCTL);
    return RunProgram(std::move(args), {{"QUORLIN_CONFIG_DIR", settingsDir.string()},
                                        {"QUORLIN_LOG_DIR", (settingsDir / "logs").string()}});
}

} // namespace quorlin::test
