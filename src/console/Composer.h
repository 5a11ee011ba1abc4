#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The send composer's rules: the hexadecimal grammar, the HEX display, the numbering and stamp
// lines, the repetitions of one Send and the block of automatic sending. Plain functions, bytes
// in std::string; no I/O.
namespace quorlin {

// Reads hexadecimal byte values. Blanks, CR and LF separate values; a value is one or two digits
// (0-9, A-F, a-f); a single digit before a separator or the end is a value of its own ("1B 4"
// gives 1B 04). Any other character in a digit position fails the whole parse. The result is
// empty on failure and for input of separators only; callers treat both as an input error.
std::string ParseHex(std::string_view text);

// The composer's HEX display of bytes: " XX" per byte, a line break after a line feed and after
// any byte that follows a carriage return, leading white space dropped.
std::string FormatHexDisplay(std::string_view bytes);

// "No.<k>\r\n", sent before the k-th repetition when numbering is on.
std::string NumberLine(int k);

// "\r\n<stamp>\r\n" as UTF-16LE, two bytes per character (the printer's wide-text stamp).
std::string StampBytes(std::string_view utf8Stamp);

// What one press of Send sends: `count` repetitions of [number line] block [stamp]; `send`
// gets each piece, `afterRepetition` runs once a repetition is done and ends the run early when
// it returns false (a stop). A failed send never stops the repetitions (the link tries to open
// the port again each time). `sendBlock`, when given, sends the block in place of
// send(plan.block): a file streamed from disk.
struct Repetition {
    std::string block;
    int count = 1;
    bool numbering = false;
    std::optional<std::string> stamp; // UTF-8 date text when the stamp box is ticked
};
void RunRepetitions(const Repetition& plan, const std::function<void(std::string_view)>& send,
                    const std::function<bool()>& afterRepetition, const std::function<void()>& sendBlock = {});

// The block automatic sending repeats.
inline constexpr std::string_view kAutoCutBlock{"\x1D\x56\x01\x0A\x0A", 5}; // GS V 1, two line feeds
enum class AutoBlockError { None, EmptyInput, HexError };
struct AutoBlock {
    std::string bytes;
    AutoBlockError error = AutoBlockError::EmptyInput;
};
// With `cut` the composer is ignored. Otherwise text (already in the system's character set)
// is sent with a terminating zero, or, with `hex`, parsed by the grammar (no zero added).
AutoBlock BuildAutoBlock(bool cut, bool hex, std::string_view localeText);

} // namespace quorlin
