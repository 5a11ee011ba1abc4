#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorlin::test {

struct CtlOutcome {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs a program (a path, or a name found on PATH) with its arguments and waits for it.
CtlOutcome RunProgram(std::vector<std::string> argv);

// Runs the built quorlinctl with `args`, its settings and log kept in `settingsDir`.
CtlOutcome RunQuorlinctl(const std::filesystem::path& settingsDir, std::vector<std::string> args);

} // namespace quorlin::test
