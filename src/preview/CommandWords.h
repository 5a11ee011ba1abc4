#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

// The commands of a job in words, made from the virtual printer's event records: "GS V cut",
// "ESC E bold on", "unknown ESC 99". Mnemonics and data stay as they are; the words are English
// keys of the translation service, translated when a line is shown.
namespace quorlin::preview {

enum class CommandKind {
    Done,    // carried out (drawn, or a mode the picture follows)
    Noted,   // recorded with a note: the picture does not show it (user-defined characters, ...)
    Unknown, // bytes the printer does not know
    Error,   // a known command with bad parameters, or one the job ends inside
};

// One English key with its %s arguments (already text); a key of "" stands for its one argument.
struct Phrase {
    std::string key;
    std::vector<std::string> args;
    bool operator==(const Phrase&) const = default;
};

struct CommandLine {
    std::string code;            // "GS V", "ESC E", "unknown ESC 99"; empty for printed text
    std::string printed;         // the printed text (UTF-8, the start of a long run), shown in quotes
    std::vector<Phrase> phrases; // what it did, joined with ", "
    std::string note;            // the printer's note or error, an English key
    CommandKind kind = CommandKind::Done;
    std::uint64_t count = 1; // the same command this many times in a row

    // Same command, same effect: consecutive ones are listed once with a count.
    bool SameAs(const CommandLine& other) const;
    // Printed text comes in runs split wherever a read ended; a run is one line.
    bool Continues(const CommandLine& other) const;
    void Append(const CommandLine& more);
    // The line in the current interface language: "GS V partial cut × 2 — note".
    std::string Text() const;
};

// The line of one event record of the virtual printer's interpreter.
CommandLine DescribeEvent(const nlohmann::json& event);

// A key translated, its %s filled in order (the English key when a translation does not fit).
std::string TranslatePhrase(const Phrase& phrase);

} // namespace quorlin::preview
