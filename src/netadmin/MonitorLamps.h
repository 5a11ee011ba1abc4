#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The network monitor's ten status lamps and how the printer's four ESC v status bytes light
// them. The bytes follow the automatic status back of ESC/POS: byte 0 printer state, byte 1
// errors, byte 2 paper sensors.
namespace quorlin::netadmin {

enum class LampColour : std::uint8_t {
    Unpainted, // not drawn yet
    Black,     // not read: no connection
    Green,     // the condition is absent
    Red,       // the condition is present (lamp 9: the printer is offline)
};

inline constexpr std::size_t kLampCount = 10;
using Lamps = std::array<LampColour, kLampCount>;

// The lamps' label keys in lamp order (lamp 0 first).
inline constexpr std::array<const char*, kLampCount> kLampKeys = {
    "AutoRestorableEor", "FatalError", "Busy",         "PaperNearEnd", "CashIsOpen",
    "FeedPaper",         "CutPaper",   "ConverIsOpen", "NoPaper",      "Online",
};

// ESC v 0: the status request.
inline constexpr std::array<std::uint8_t, 3> kStatusRequest = {0x1B, 0x76, 0x00};
// Bytes of one answer that the monitor reads at most.
inline constexpr std::size_t kStatusAnswerBytes = 20;

// The first four bytes read big-endian; bytes that did not arrive count as zero.
std::uint32_t StatusValue(std::span<const std::uint8_t> answer);

// The lamps while connected: all green, lamp 4 red, then the status bits in the printer's order.
Lamps LampsForStatus(std::uint32_t status);

// The lamps a monitor window shows when it opens: only what the stored status marks is drawn.
Lamps LampsAtOpen(std::uint32_t status);

Lamps AllLamps(LampColour colour);

} // namespace quorlin::netadmin
