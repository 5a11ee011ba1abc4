// The black-and-white reduction: optimal thresholds worked out by hand, the interpolated map, and
// the rows of the map a picture meets when its height is not a multiple of the block size.
#include "imaging/AdaptiveThreshold.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace quorlin::imaging;

struct ThresholdCase {
    const char* name;
    std::map<int, std::uint64_t> counts;
    int expected;
};

Histogram Make(const std::map<int, std::uint64_t>& counts)
{
    Histogram h{};
    for (const auto& [value, n] : counts)
        h[value] = n;
    return h;
}

TEST(OptimalThreshold, HandMadeHistograms)
{
    const ThresholdCase cases[] = {
        {"empty", {}, -1},
        {"one value, black", {{0, 9}}, 0},
        {"one value, grey", {{200, 9}}, 199},
        // Between-class and entropy criteria tie everywhere and keep the first candidate (0);
        // minimum error finds none; potential difference balances at 127: (0 + 0 + 127) / 3.
        {"black and white, equal", {{0, 1}, {255, 1}}, 42},
        // Potential difference balances where t^2 = 4 (255 - t)^2, at 170: (0 + 0 + 170) / 3.
        {"black and white, 1:4", {{0, 1}, {255, 4}}, 56},
        // All four criteria: 1, 1, 1 and 127 -> 32.
        {"two pairs", {{0, 1}, {1, 1}, {254, 1}, {255, 1}}, 32},
        // The criteria give 0, 0 and 1 -> 0, not strictly inside 0..2, so the middle.
        {"uniform 0..2", {{0, 1}, {1, 1}, {2, 1}}, 1},
        {"uniform 10..13", {{10, 1}, {11, 1}, {12, 1}, {13, 1}}, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptimalThreshold(Make(c.counts)), c.expected) << c.name;
}

TEST(ThresholdMap, InterpolatesBetweenBlockValuesAndTruncates)
{
    // Blocks, top-left first: 10 200 / 50 90.
    const std::uint8_t blocks[] = {10, 200, 50, 90};
    const auto map = InterpolateThresholdMap(blocks, 2, 2);
    ASSERT_EQ(map.size(), 128u * 128u);
    const auto at = [&](int x, int y) { return static_cast<int>(map[y * 128 + x]); };
    EXPECT_EQ(at(0, 0), 10);
    EXPECT_EQ(at(1, 0), 12); // 10 + 190 / 64, truncated
    EXPECT_EQ(at(0, 32), 30);
    EXPECT_EQ(at(32, 32), 87); // 30 + (145 - 30) / 2 = 87.5
    EXPECT_EQ(at(64, 0), 200); // the last block column has no right neighbour
    EXPECT_EQ(at(0, 64), 50);
    EXPECT_EQ(at(127, 127), 90);
}

TEST(ThresholdMap, PictureRowsMeetTheMapRowsBelowThem)
{
    // Height 70 in two block rows: the map is 128 rows and row y meets map row y + 58. With block
    // values 0 and 128 the map row r holds 2r for r < 64 and 128 below.
    const int height = 70;
    const std::uint8_t blocks[] = {0, 128};
    std::vector<std::uint8_t> grey;
    std::vector<int> limit;
    for (int y = 0; y < height; ++y) {
        const int r = y + 58;
        limit.push_back(r < 64 ? 2 * r : 128);
        grey.push_back(static_cast<std::uint8_t>(limit.back()));     // at the limit: black
        grey.push_back(static_cast<std::uint8_t>(limit.back() + 1)); // just above: white
    }
    ApplyThresholdMap(grey, 2, height, blocks, 1, 2);
    for (int y = 0; y < height; ++y) {
        EXPECT_EQ(grey[y * 2], 0) << "row " << y << " limit " << limit[y];
        EXPECT_EQ(grey[y * 2 + 1], 255) << "row " << y << " limit " << limit[y];
    }
}

TEST(AdaptiveThreshold, UniformPictures)
{
    for (const auto& [value, expected] : {std::pair{0, 0}, std::pair{200, 255}, std::pair{255, 255}}) {
        std::vector<std::uint8_t> grey(130 * 70, static_cast<std::uint8_t>(value));
        ASSERT_TRUE(AdaptiveThreshold(grey, 130, 70));
        for (const auto v : grey)
            ASSERT_EQ(v, expected) << "uniform " << value;
    }
}

TEST(AdaptiveThreshold, BlackAndWhiteDotsKeepTheirColour)
{
    const int w = 150, h = 90;
    std::vector<std::uint8_t> grey(w * h), original;
    for (int i = 0; i < w * h; ++i) // uneven blocks: some all white, some mixed
        grey[i] = ((i % w) < 70 && ((i / w) * 7 + (i % w) * 3) % 11 < 4) ? 0 : 255;
    original = grey;
    ASSERT_TRUE(AdaptiveThreshold(grey, w, h));
    EXPECT_EQ(grey, original);
}

TEST(AdaptiveThreshold, EmptyPictureFails)
{
    std::vector<std::uint8_t> grey;
    EXPECT_FALSE(AdaptiveThreshold(grey, 0, 0));
}

} // namespace
