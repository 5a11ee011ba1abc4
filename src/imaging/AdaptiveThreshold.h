// Reduction of a grey picture to black and white with a threshold that adapts to each 64 x 64
// block: the optimal threshold of every block, mixed half and half with the picture's own, spread
// smoothly over the picture by bilinear interpolation.
#pragma once

#include <array>
#include <cstdint>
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

// Turns every grey dot into 0 (black) or 255 (white) against the map. The map is 64 mh rows high
// and the picture may be up to 63 rows less; picture row y meets map row y + (64 mh - height).
void ApplyThresholdMap(std::span<std::uint8_t> grey, int width, int height, std::span<const std::uint8_t> blockValues,
                       int mw, int mh);

// The whole reduction in place: grey values in, 0 (black) and 255 (white) out. False when a
// threshold cannot be found (an empty picture).
bool AdaptiveThreshold(std::span<std::uint8_t> grey, int width, int height);

} // namespace quorlin::imaging
