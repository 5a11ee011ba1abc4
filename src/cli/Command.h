#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

// The quorlinctl command table. Each command group lives in its own file (SendCommands.cpp,
// ImageCommands.cpp, ...) and registers its commands with one CommandGroup object at start-up,
// so that groups are added without touching each other's lines. Files named *Commands.cpp in
// this folder are built into the program automatically.
namespace quorlin::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // a printer operation failed
inline constexpr int kExitUsage = 2;  // usage error or bad input; nothing was sent

using Args = std::vector<std::string_view>; // the arguments after the command's name

struct Command {
    std::string_view name;
    std::string_view usage; // "send [LINK OPTIONS] TEXT | --file PATH"
    std::string_view summary;
    int (*run)(const Args& args);
};

class CommandGroup {
public:
    CommandGroup(std::initializer_list<Command> commands);
};

// Every registered command, sorted by name.
std::vector<Command> Commands();

// Prints "quorlinctl: <message>" and a pointer to --help on standard error; returns kExitUsage.
int UsageError(std::string_view message);

} // namespace quorlin::cli
