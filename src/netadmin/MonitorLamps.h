#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The network monitor's ten status lamps and how the printer's four ESC v status bytes light
// them. The bits are those of the printer's status table (link/PrinterStatus.h), so the lamps and
// the status command always tell the same.
namespace quorlin::netadmin {

enum class LampColour : std::uint8_t {
    Unpainted, // not drawn yet
    Black,     // not read: no connection
    Green,     // the condition is absent
    Red,       // the condition is present (lamp 9: the printer is offline)
};

inline constexpr std::size_t kLampCount = 10;
inline constexpr std::size_t kOnlineLamp = 9;
using Lamps = std::array<LampColour, kLampCount>;

// The lamps' label keys in lamp order (lamp 0 first).
inline constexpr std::array<const char*, kLampCount> kLampKeys = {
    "AutoRestorableEor", "FatalError", "Busy",         "PaperNearEnd", "CashIsOpen",
    "FeedPaper",         "CutPaper",   "ConverIsOpen", "NoPaper",      "Online",
};

// The condition each lamp shows, in the words of the status table; red while it holds. Paper near
// end (b2 bits 0-1) and the cutter error (b1 bit 3) light their lamps too, so that a printer's
// near-end sensor shows. "busy" is no condition the status bytes tell: its lamp stays green while
// the printer answers.
inline constexpr std::array<std::string_view, kLampCount> kLampWords = {
    "recoverable-error", "unrecoverable-error", "busy",       "paper-near-end", "drawer-open",
    "feed-button",       "cutter-error",        "cover-open", "paper-out",      "offline",
};

// Bytes of one answer that the monitor reads at most.
inline constexpr std::size_t kStatusAnswerBytes = 20;

// The lamps while connected: each lamp red while its condition holds, green otherwise.
Lamps LampsForStatus(std::uint32_t status);

// The lamps a monitor window shows when it opens: only what the stored status marks is drawn
// (the alarm bits red, the drawer's shut bit green).
Lamps LampsAtOpen(std::uint32_t status);

Lamps AllLamps(LampColour colour);

// The lamps while no answer tells the printer's state: lamps 0 to 8 not read (black), the online
// lamp red.
Lamps UnansweredLamps();

// "red", "green", "black" or "unpainted".
std::string_view ColourWord(LampColour colour);

} // namespace quorlin::netadmin
