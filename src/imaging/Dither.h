// Ways of turning grey levels into printer dots besides the design's own reduction (the adaptive
// block threshold for logos, the fixed colour threshold for raster prints): error diffusion and an
// ordered pattern, which keep the gradients of a photograph instead of flat blocks.
#pragma once

#include "imaging/ScaledGrey.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quorlin::imaging {

enum class Dither {
    Off,            // the design's reduction, byte for byte
    FloydSteinberg, // error spread to the right and the row below, 7/16 3/16 5/16 1/16
    Atkinson,       // three quarters of the error spread over six neighbours, an eighth each
    Ordered,        // an 8 x 8 Bayer threshold pattern
};

// The names the command line and the settings use: "adaptive", "floyd-steinberg", "atkinson",
// "ordered".
std::string_view DitherName(Dither dither);
std::optional<Dither> DitherFromName(std::string_view name);

// Reduces the grey picture in place to 0 (black) and 255 (white) with the given dither (not Off).
void ApplyDither(GreyImage& grey, Dither dither);
// The same on `width` x `height` grey dots held elsewhere, row after row from the top.
void ApplyDither(std::span<std::uint8_t> dots, int width, int height, Dither dither);

} // namespace quorlin::imaging
