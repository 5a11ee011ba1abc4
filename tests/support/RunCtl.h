#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::test {

struct CtlOutcome {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

// A loopback address where nothing listens: the printer of every test that has no own one, so that
// no test ever reaches the design's default printer address on a real network.
inline constexpr const char* kNowhereAddress = "127.0.0.254";

// Runs the program args[0] (a path, or a name looked up in PATH) with the rest as its arguments
// and `env` added to its environment; collects its output.
CtlOutcome RunProgram(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env = {});

// Runs the built quorlinctl with `args`, its settings and log kept in `settingsDir`. Standard
// input is `input`, or empty (not a terminal) when none is given. When `settingsDir` has no
// Printer.ini, one pointing the printer at kNowhereAddress is written first. Its cache folder is
// `settingsDir`/cache.
CtlOutcome RunQuorlinctl(const std::filesystem::path& settingsDir, std::vector<std::string> args,
                         const std::optional<std::string>& input = std::nullopt);

// The unprivileged user that tests run programs as: nobody (uid and gid 65534).
inline constexpr unsigned kNobody = 65534;

// True when this process may run programs as another user (it runs as root).
bool CanSwitchUser();

// RunQuorlinctl as the unprivileged user, through setpriv with no supplementary groups.
// `settingsDir` is opened to everyone first, so that the program can read Printer.ini and write
// its log there; with `settingsWritable` false it may read the folder but not write in it (its
// log folder stays open). Needs CanSwitchUser().
CtlOutcome RunQuorlinctlUnprivileged(const std::filesystem::path& settingsDir, std::vector<std::string> args,
                                     bool settingsWritable = true,
                                     const std::optional<std::string>& input = std::nullopt);

// The same with standard error on a pseudo-terminal, as in an interactive shell; what the program
// wrote to the terminal is in `err` (line ends as the terminal turns them: CR LF).
CtlOutcome RunQuorlinctlOnTerminal(const std::filesystem::path& settingsDir, std::vector<std::string> args);

} // namespace quorlin::test
