// What the tool and the printer agree on for a firmware upgrade: the command framing, the step
// bytes of both procedures, the text mask of tagged files and model replies, and the identity
// answer. Header only, so that the virtual printer speaks from the same values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorlin::firmware {

// Every upgrade command is the printer's own setting block US ESC US 00, then 00 01 F0 and a
// step byte. The same step byte means different things in the two procedures.
inline constexpr std::array<std::uint8_t, 7> kCommandPrefix = {0x1F, 0x1B, 0x1F, 0x00, 0x00, 0x01, 0xF0};

// Procedure A: short-header and tagged files.
inline constexpr std::uint8_t kStepFileType = 0x00; // then file bytes 0-3
inline constexpr std::uint8_t kStepLength = 0x01;   // then the payload length
inline constexpr std::uint8_t kStepDataHeader = 0x02;
inline constexpr std::uint8_t kStepModelQuery = 0x03;
inline constexpr std::uint8_t kStepIdentity = 0x10; // then the file's last 32 bytes

// Procedure B: long-header files; every step is answered "Yes".
inline constexpr std::uint8_t kStepHandshake = 0x00;      // then file bytes 0-3
inline constexpr std::uint8_t kStepHeader = 0x01;         // then file bytes 4-107
inline constexpr std::uint8_t kStepLengthAndCheck = 0x02; // then file bytes 108-115
inline constexpr std::uint8_t kStepStart = 0x03;

inline constexpr std::array<std::uint8_t, 3> kYes = {'Y', 'e', 's'};

// One byte combined by exclusive or with a tagged file's text, with the four bytes of that
// text's length, and with the printer's model reply. Firmware files are built with it.
inline constexpr std::uint8_t kTextMask = 0x5A;

// The fourth byte of a file-type reply that asks for the identity block.
inline constexpr std::uint8_t kIdentityWanted = '?';
// What the printer answers when it accepts the identity block.
inline constexpr std::array<std::uint8_t, 4> kIdentityAnswer = {'I', 'D', 'O', 'K'};
inline constexpr std::size_t kIdentityBlockSize = 32;

// The model reply (after unmasking): entries separated by commas between these two.
inline constexpr char kModelReplyOpen = '{';
inline constexpr char kModelReplyClose = '}';

// The payload travels in blocks of this size, one send each.
inline constexpr std::size_t kBlockSize = 2048;

} // namespace quorlin::firmware
