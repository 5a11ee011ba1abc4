#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::test {

struct CtlOutcome {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the program args[0] (a path, or a name looked up in PATH) with the rest as its arguments
// and `env` added to its environment; collects its output.
CtlOutcome RunProgram(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env = {});

// Runs the built quorlinctl with `args`, its settings and log kept in `settingsDir`.
CtlOutcome RunQuorlinctl(const std::filesystem::path& settingsDir, std::vector<std::string> args);

} // namespace quorlin::test
