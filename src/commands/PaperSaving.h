#pragma once

#include "commands/CommandResult.h"

#include <array>
#include <cstdint>
#include <string_view>

// The printer's four paper-saving functions, each switched on its own: 1F 1B 1F 00 0A f v.
namespace quorlin::commands {

struct PaperSavingFunction {
    std::string_view title; // the group's caption (the English key)
    std::string_view name;  // the command-line word
    std::uint8_t function;
    std::array<std::string_view, 4> choices; // list order; unused entries empty
    std::uint8_t step;                       // v = position x step
};

// clang-format off
inline constexpr std::array<PaperSavingFunction, 4> kPaperSavingFunctions{{
    {"Delete blank line at the top",            "top-blank",      0x00, {"Off", "On"},                1},
    {"Scale-down the blank line at the middle", "blank-lines",    0x01, {"0%", "25%", "50%", "75%"}, 25},
    {"Scale-down the line space at the middle", "line-space",     0x02, {"0%", "25%", "50%", "75%"}, 25},
    {"Scale-down the barcode height",           "barcode-height", 0x03, {"0%", "25%", "50%", "75%"}, 25},
}};
// clang-format on

// The number of choices of a function (2 or 4).
std::size_t PaperSavingChoiceCount(const PaperSavingFunction& function);

// `function` indexes kPaperSavingFunctions, `position` its choices.
Built SetPaperSaving(int function, int position);

} // namespace quorlin::commands
