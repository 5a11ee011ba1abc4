#pragma once

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The quorlinctl command table and its argument rules. Each command group lives in its own file
// (SendCommands.cpp, ImageCommands.cpp, ...) and registers its commands with one CommandGroup
// object at start-up; files named *Commands.cpp in this folder are built in automatically.
//
// Rules every command follows: `COMMAND --help` (or -h) prints its usage and exits 0; anything
// that starts with a dash and is not an option of the command is an error; `--` ends the options;
// `--name=value` and `--name value` both work; commands that talk to a printer take the link
// options (LinkOptions.h) anywhere, also before the command's name. Exit status: 0 done,
// 1 a printer operation failed, 2 bad input (nothing sent), 3 the printer is not ready.
namespace quorlin::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;   // a printer operation failed
inline constexpr int kExitUsage = 2;    // usage error or bad input; nothing was sent
inline constexpr int kExitNotReady = 3; // the printer answered with a condition that stops printing

// Thrown by a command (or its argument helpers) for bad input; main prints it and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Option {
    std::string_view name;  // "--repeat"
    std::string_view value; // the value's placeholder in the help ("N"); empty for a switch
    std::string_view help;
};

// What the parser found for one command.
class Arguments {
public:
    bool Has(std::string_view option) const;
    // The value of the last `option` given, if any.
    std::optional<std::string> Value(std::string_view option) const;
    // The values of every `option` given, in order.
    std::vector<std::string> Values(std::string_view option) const;
    const std::vector<std::string>& Positional() const { return m_positional; }

    // Whole numbers; a value outside [min, max] or not a number is a UsageError naming both.
    std::optional<int> Int(std::string_view option, int min, int max) const;
    int Int(std::string_view option, int min, int max, int fallback) const;
    // Exactly `count` positional arguments (named in the message), else a UsageError.
    void ExpectPositional(std::size_t count, std::string_view what) const;

    void Add(std::string_view option, std::optional<std::string> value);
    void AddPositional(std::string value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_options;
    std::vector<std::string> m_positional;
};

struct Command {
    std::string_view name;     // "send", or a two-word name such as "logo download"
    std::string_view synopsis; // what follows the name in the usage line: "[OPTIONS] [TEXT]"
    std::string_view summary;  // one line for the command list
    std::string_view details;  // the body of COMMAND --help: what it does, its input, its output
    std::vector<Option> options;
    bool sends = false; // takes the link options
    int (*run)(const Arguments& args) = nullptr;
};

class CommandGroup {
public:
    CommandGroup(std::initializer_list<Command> commands);
};

// Every registered command, sorted by name.
std::vector<Command> Commands();

// The command named by the words of `args` at `at`: a two-word name ("logo download") before a
// one-word one; `words` tells how many it took. Null when none is named there.
const Command* FindCommand(const std::vector<Command>& commands, const std::vector<std::string_view>& args,
                           std::size_t at, std::size_t& words);

// The option `name` of the command, or of the link options when the command takes them; null
// when it has none of that name.
const Option* FindOption(const Command& command, std::string_view name);

// How many of the words at the start of `args` are link options with their values: they may
// stand before the command's name. `unfinished`, when given, is set to the last of them when its
// value has not come yet, else to null.
std::size_t LeadingLinkOptions(const std::vector<std::string_view>& args, const Option** unfinished = nullptr);

// Parses `args` (the words after the command's name) by the command's rules. Throws UsageError;
// returns nullopt when --help was asked for (the help is then printed).
std::optional<Arguments> Parse(const Command& command, const std::vector<std::string_view>& args);

// The command's help text: usage line, details and options, at most 100 columns wide.
std::string HelpText(const Command& command);

// Prints "quorlinctl: <message>" on standard error.
void PrintError(std::string_view message);

} // namespace quorlin::cli
