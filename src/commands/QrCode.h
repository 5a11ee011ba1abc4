#pragma once

#include "commands/CommandResult.h"

#include <array>
#include <cstdint>
#include <string_view>

// The two-dimensional code test: the printer draws a QR symbol of the text itself, from the
// short form of GS ( k this printer family speaks (1D 28 6B 30 fn ...).
namespace quorlin::commands {

// What the largest symbol (version 40) of a level holds, by the text's own mode.
struct QrCapacity {
    std::size_t digits;       // numeric mode: 0-9 only
    std::size_t alphanumeric; // 0-9, A-Z, blank and $ % * + - . / :
    std::size_t bytes;        // any other text
};

struct QrErrorLevel {
    std::string_view text; // list entry, also the value kept under QR / ECCLevel
    std::string_view name; // the command-line word
    std::uint8_t byte;     // sent with function 69
    QrCapacity capacity;
};
// clang-format off
inline constexpr std::array<QrErrorLevel, 4> kQrErrorLevels{{
    {"7%",  "7",  0x48, {7089, 4296, 2953}},
    {"15%", "15", 0x49, {5596, 3391, 2331}},
    {"25%", "25", 0x50, {3993, 2420, 1663}},
    {"30%", "30", 0x51, {3057, 1852, 1273}},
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
// The text becomes bytes as the setting texts do (SettingText.h). Refuses an empty text and a
// text no QR symbol of the chosen level can hold, judged as the printer encodes it (QrSymbol.h):
// a text of digits only fits in far more characters than one of lower-case letters.
Built PrintQrCode(std::string_view text, const QrOptions& options, int codePage);

} // namespace quorlin::commands
