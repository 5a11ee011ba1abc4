#pragma once

#include "link/UniqueFd.h"
#include "netadmin/StopSignal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A program run with an argument list, never through a shell, whose output is read line by line.
namespace quorlin::netadmin {

class ChildProcess {
public:
    // Starts argv[0] (looked up in PATH) with the rest as its arguments. Its standard output and
    // error share one pipe; its input is /dev/null. Throws std::system_error when it cannot start.
    explicit ChildProcess(const std::vector<std::string>& argv);
    // Ends a child that still runs and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    static constexpr std::size_t kMaxLine = 4096; // longer lines arrive in pieces

    // Hands each output line (without its line end) to `onLine` until the child closes its
    // output or `stop` is requested. A stopped child gets SIGINT (ping then prints its summary,
    // which is still read), and SIGKILL if it has not ended a second later. Returns the exit
    // status, or 128 + the signal number when a signal ended it.
    int Run(const std::function<void(std::string_view line)>& onLine, const StopSignal& stop);

private:
    // Reads what is there; false at the end of the output.
    bool ReadSome(std::string& pending, const std::function<void(std::string_view)>& onLine);
    int Reap();

    pid_t m_pid = -1;
    link::UniqueFd m_output;
};

// The argument list of a continuous ping of `address` (host order) with Debian's ping.
std::vector<std::string> PingArguments(std::uint32_t address);

} // namespace quorlin::netadmin
