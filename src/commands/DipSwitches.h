#pragma once

#include "commands/CommandResult.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The printer's byte of soft DIP switches, as the three printer families lay it out. Each radio
// group picks its first (0) or second (1) button; the second sets the group's bit.
namespace quorlin::commands {

enum class DipFamily { P58, P76E, P80 };

struct DipGroup {
    std::string_view title;  // the group's caption (the English key)
    std::string_view first;  // held choice 0
    std::string_view second; // held choice 1: sets `bit`
    std::uint8_t bit;
    std::string_view name; // the command-line word
};

// Bits 1, 3 and 4 are always 0.
// clang-format off
inline constexpr std::array<DipGroup, 5> kP58DipGroups{{
    {"Select cutter",      "OFF",     "ON",   0x01, "cutter"},
    {"Cutter mode",        "Partial", "Full", 0x04, "cutter-mode"},
    {"Print density",      "Light",   "Dark", 0x20, "density"},
    {"Select beeper",      "No",      "Yes",  0x40, "beeper"},
    {"Cutter with drawer", "No",      "Yes",  0x80, "drawer"},
}};
// clang-format on

// Bits 7 and 6 carry the serial speed. The cutter and Chinese-mode groups start with "YES": a
// set bit means "NO" there.
// clang-format off
inline constexpr std::array<DipGroup, 6> kP80DipGroups{{
    {"Select cutter",               "YES",      "NO",      0x01, "cutter"},
    {"Select beeper",               "NO",       "YES",     0x02, "beeper"},
    {"Print density",               "Set(1-8)", "default", 0x04, "density"},
    {"Chinese mode",                "YES",      "NO",      0x08, "chinese"},
    {"Character per line(FontA/B)", "48/64",    "42/56",   0x10, "chars-per-line"},
    {"Cutter with drawer",          "NO",       "YES",     0x20, "drawer"},
}};
// clang-format on

// Bit 5 is always 0; bit 7 belongs to the characters-per-line group below. In the double-byte
// group the first button is "ON": a set bit 4 turns double-byte code off.
// clang-format off
inline constexpr std::array<DipGroup, 6> kP76EDipGroups{{
    {"Set BlackMark", "OFF", "ON",  0x01, "black-mark"},
    {"Cut Select",    "OFF", "ON",  0x02, "cutter"},
    {"Cut Mode",      "Partial", "Full", 0x04, "cutter-mode"},
    {"Sig Select",    "OFF", "ON",  0x08, "one-way"},
    {"Double Byte",   "ON",  "OFF", 0x10, "double-byte"},
    {"58mm Select",   "OFF", "ON",  0x40, "paper-58mm"},
}};
// clang-format on

// A list entry whose choice is the bits it sets within a mask.
struct DipBitsChoice {
    std::string_view text;
    std::string_view name;
    std::uint8_t bits;
};

// P80 serial speed in bits 7 and 6 (mask C0).
inline constexpr std::uint8_t kP80SpeedMask = 0xC0;
// clang-format off
inline constexpr std::array<DipBitsChoice, 4> kP80Speeds{{
    {"9600",   "9600",   0x40},
    {"19200",  "19200",  0x00},
    {"38400",  "38400",  0xC0},
    {"115200", "115200", 0x80},
}};
// clang-format on
inline constexpr int kP80SpeedOpening = 1; // "19200"

// P76E characters per line, tied to bit 6 (58 mm paper) and bit 7 (the first choice for that
// paper width).
inline constexpr std::uint8_t kP76ECharsMask = 0xC0;
// clang-format off
inline constexpr std::array<DipBitsChoice, 4> kP76ECharsPerLine{{
    {"40/33CPL", "40/33", 0x80},
    {"42/35CPL", "42/35", 0x00},
    {"30/25CPL", "30/25", 0xC0},
    {"33/27CPL", "33/27", 0x40},
}};
// clang-format on

// The held choices of one dialog: one 0 or 1 per group (in the family's group order) and, for
// P80 the speed position, for P76E the characters-per-line position.
struct DipChoices {
    std::array<int, 6> groups{};
    int extra = 0;
};

std::span<const DipGroup> DipGroups(DipFamily family);
// P80 speeds or P76E characters per line; empty for P58.
std::span<const DipBitsChoice> DipExtraChoices(DipFamily family);

// The switch byte of the choices. For P76E the "58mm Select" group gives bit 6 and the
// characters-per-line choice gives bit 7 only: keep the two in step (DipTieCharsPerLine) so that
// what is shown is what a reopening shows.
std::uint8_t DipByte(DipFamily family, const DipChoices& choices);
// The choices a stored value opens with; only its low eight bits count.
DipChoices DipChoicesFromStored(DipFamily family, int stored);

// P76E: after the paper-width group or the characters-per-line group changed, moves the other
// one so that both describe the same switch bits (the choice keeps its rank for the new width).
DipChoices DipTieCharsPerLine(const DipChoices& choices, bool charsPerLineChanged);

// How the dialogs keep the byte in Printer.ini: as a signed 8-bit number (C8 is -56).
int DipStoredValue(std::uint8_t switchByte);

// 1F 1B 1F BF b 00. Refuses choices that are neither 0 nor 1, and positions outside the lists.
Built SetDipSwitches(DipFamily family, const DipChoices& choices);
// The same command for a whole byte given as a number, 0 to 255 or its signed form -128 to -1.
Built SetDipSwitchByte(int value);

} // namespace quorlin::commands
