// Reduction of a grey picture to black and white with a threshold that adapts to each 64 x 64
// block: the optimal threshold of every block, mixed half and half with the picture's own, spread
// smoothly over the picture by bilinear interpolation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quorlin::imaging {

constexpr int kThresholdBlock = 64;

using Histogram = std::array<std::uint64_t, 256>;

// The mean of the thresholds that four criteria find best (between-class variance, minimum error,
// maximum entropy, potential difference), kept strictly between the lowest and the highest grey
// value present. -1 for an empty histogram; 0 or value - 1 when only one value is present.
int OptimalThreshold(const Histogram& counts);

// Threshold values of the blocks (row after row from the top-left block, mw x mh of them) spread
// into a map of 64 mw x 64 mh values.
std::vector<std::uint8_t> InterpolateThresholdMap(std::span<const std::uint8_t> blockValues, int mw, int mh);

// The threshold values of a picture's blocks, mw x mh of them, row after row from the top-left
// block: each block's optimal threshold mixed half and half with the whole picture's.
struct BlockThresholds {
    int mw = 0;
    int mh = 0;
    std::vector<std::uint8_t> values; // empty when no threshold can be found (an empty picture)
};
BlockThresholds FindBlockThresholds(std::span<const std::uint8_t> grey, int width, int height);

// Reduces a grey picture row by row against the map, leaving it as it is: each row's dots, 0
// (black) or 255 (white), go to `take` in turn from the top, valid until the next call. The map
// is 64 mh rows high and the picture may be up to 63 rows less; picture row y meets map row
// y + (64 mh - height).
using ReducedRowSink = std::function<void(int y, const std::uint8_t* dots)>;
void ReduceRows(std::span<const std::uint8_t> grey, int width, int height, std::span<const std::uint8_t> blockValues,
                int mw, int mh, const ReducedRowSink& take);

// The same reduction in place.
void ApplyThresholdMap(std::span<std::uint8_t> grey, int width, int height, std::span<const std::uint8_t> blockValues,
                       int mw, int mh);

// The whole reduction in place: grey values in, 0 (black) and 255 (white) out. False when a
// threshold cannot be found (an empty picture).
bool AdaptiveThreshold(std::span<std::uint8_t> grey, int width, int height);

// One row of reduced dots (below 128 black: this reduction's 0, a dither's 0) packed eight to a
// byte, the first dot in bit 7, the bits past `width` white.
void PackRow(const std::uint8_t* dots, int width, std::uint8_t* out);

} // namespace quorlin::imaging
