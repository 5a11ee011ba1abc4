#pragma once

#include "cli/Command.h"
#include "imaging/Dither.h"

// Options shared by the commands that turn a picture into printer dots.
namespace quorlin::cli {

inline constexpr Option kDitherOption{
    "--dither", "KIND", "adaptive (default, the printer's own reduction), floyd-steinberg, atkinson or ordered"};

// --dither KIND, or the design's own reduction.
inline imaging::Dither DitherOption(const Arguments& args)
{
    const auto name = args.Value("--dither");
    if (!name)
        return imaging::Dither::Off;
    const auto chosen = imaging::DitherFromName(*name);
    if (!chosen)
        throw UsageError("--dither needs adaptive, floyd-steinberg, atkinson or ordered");
    return *chosen;
}

} // namespace quorlin::cli
