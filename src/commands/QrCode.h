#pragma once

#include "commands/CommandResult.h"

#include <array>
#include <cstdint>
#include <string_view>

// The two-dimensional code test: the printer draws a QR symbol of the text itself, from the
// short form of GS ( k this printer family speaks (1D 28 6B 30 fn ...).
namespace quorlin::commands {

struct QrErrorLevel {
    std::string_view text; // list entry, also the value kept under QR / ECCLevel
    std::string_view name; // the command-line word
    std::uint8_t byte;     // sent with function 69
    std::size_t capacity;  // the most bytes a QR symbol (version 40) holds at this level
};
// clang-format off
inline constexpr std::array<QrErrorLevel, 4> kQrErrorLevels{{
    {"7%",  "7",  0x48, 2953},
    {"15%", "15", 0x49, 2331},
    {"25%", "25", 0x50, 1663},
    {"30%", "30", 0x51, 1273},
}};
// clang-format on
inline constexpr int kQrScaleMin = 1, kQrScaleMax = 16;
inline constexpr int kQrLevelOpening = 0; // "7%"
inline constexpr int kQrScaleOpening = 7;
inline constexpr std::string_view kQrTextOpening = "Welcome pos test";

struct QrOptions {
    int level = kQrLevelOpening; // position in kQrErrorLevels
    int scale = kQrScaleOpening; // module size in dots, 1 to 16
    bool cut = false;
};

// Four blocks: module size, error level, the data (text bytes and a 00), print (and cut).
// The text becomes bytes with `codePage`. Refuses an empty text and a text no QR symbol of the
// chosen level can hold.
Built PrintQrCode(std::string_view text, const QrOptions& options, int codePage);

} // namespace quorlin::commands
