#pragma once

#include <cstdint>

namespace quorlin::vprinter {

// One code table of ESC t as the printer lists it, and the character map its bytes 80-FF are
// drawn from. `exact` is false where the printer's own table has no published map and the
// nearest published one stands in.
struct CodeTableInfo {
    int number;
    const char* name;
    const char* source;
    bool exact;
    int upperHalf;
};

// The table of that number, or nullptr when the printer has none (it then prints table 0).
const CodeTableInfo* FindCodeTable(int number);

// The character of a byte of 80-FF in a table the printer has (table 0 for any other number);
// 0 where the table has no character.
char32_t CodeTableChar(int table, std::uint8_t byte);

// ESC R: the international character sets, which replace twelve ASCII characters.
struct InternationalSet {
    int number;
    const char* name;
    char16_t chars[12]; // at 23 24 40 5B 5C 5D 5E 60 7B 7C 7D 7E
};
const InternationalSet* FindInternationalSet(int number);
// The character of an ASCII byte under that set (the byte itself where the set leaves it).
char32_t InternationalChar(int set, std::uint8_t byte);

} // namespace quorlin::vprinter
