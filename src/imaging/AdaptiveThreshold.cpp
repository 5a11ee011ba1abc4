#include "imaging/AdaptiveThreshold.h"

#include <algorithm>
#include <cmath>

namespace quorlin::imaging {

namespace {

constexpr float kGlobalWeight = 0.5f; // share of the whole picture's threshold in a block's value
constexpr float kBias = 0.0f;

// The best candidate of one criterion; the first one offered is kept until a strictly larger
// value comes.
struct Best {
    bool found = false;
    double value = 0;
    int threshold = 0;

    void offer(double v, int t)
    {
        if (!found || v > value) {
            found = true;
            value = v;
            threshold = t;
        }
    }
};

} // namespace

namespace {

// The best candidate of each criterion over the thresholds gmin .. gmax - 1.
struct Criteria {
    Best otsu, kittler, entropy, potential;

    // The integer mean of the thresholds found; the middle when none was.
    int mean(int gmin, int gmax) const
    {
        int sum = 0, found = 0;
        for (const Best* b : {&otsu, &kittler, &entropy, &potential})
            if (b->found) {
                sum += b->threshold;
                ++found;
            }
        return found ? sum / found : (gmin + gmax) / 2;
    }
};

Criteria Evaluate(const Histogram& counts, int gmin, int gmax)
{
    // Totals; E = sum n ln n lets the entropy of each class come in constant time:
    // -sum (n/w) ln(n/w) = ln w - (sum n ln n) / w.
    double N = 0, M = 0, Q = 0, E = 0;
    for (int i = gmin; i <= gmax; ++i) {
        const double n = static_cast<double>(counts[i]);
        N += n;
        M += i * n;
        Q += static_cast<double>(i) * i * n;
        E += n > 0 ? n * std::log(n) : 0.0;
    }
    Criteria c;
    double w1 = 0, m1 = 0, q1 = 0, e1 = 0;
    for (int t = gmin; t < gmax; ++t) {
        const double n = static_cast<double>(counts[t]);
        w1 += n;
        m1 += t * n;
        q1 += static_cast<double>(t) * t * n;
        e1 += n > 0 ? n * std::log(n) : 0.0;
        const double w2 = N - w1, m2 = M - m1, q2 = Q - q1, e2 = E - e1;
        const double s1 = q1 / w1 - (m1 * m1) / (w1 * w1);
        const double s2 = q2 / w2 - (m2 * m2) / (w2 * w2);

        c.otsu.offer(-(s1 * w1 + s2 * w2), t);
        if (s1 > 0 && s2 > 0)
            c.kittler.offer(w1 * std::log(w1 / std::sqrt(s1)) + w2 * std::log(w2 / std::sqrt(s2)), t);
        c.entropy.offer((std::log(w1) - e1 / w1) + (std::log(w2) - e2 / w2), t);
        // sum n (t - i)^2 over a class is t^2 w - 2 t m + q (exact: whole numbers below 2^53).
        const double tt = static_cast<double>(t) * t;
        const double d = (tt * w1 - 2 * t * m1 + q1) - (tt * w2 - 2 * t * m2 + q2);
        const double s = tt * N - 2 * t * M + Q;
        c.potential.offer(s > 0 ? -std::fabs(d / s) : 0.0, t);
    }
    return c;
}

} // namespace

int OptimalThreshold(const Histogram& counts)
{
    int gmin = 0;
    while (gmin < 256 && counts[gmin] == 0)
        ++gmin;
    if (gmin == 256)
        return -1;
    int gmax = 255;
    while (counts[gmax] == 0)
        --gmax;
    if (gmin == gmax)
        return gmin == 0 ? 0 : gmax - 1;
    const int threshold = Evaluate(counts, gmin, gmax).mean(gmin, gmax);
    return threshold > gmin && threshold < gmax ? threshold : (gmin + gmax) / 2;
}

void ThresholdMapRow(std::span<const std::uint8_t> blockValues, int mw, int mh, int mapRow, std::span<std::uint8_t> out)
{
    // The bilinear weights are multiples of 1/64 and the block values whole numbers below 256,
    // so the interpolation is exact in integers scaled by 64 (down the map) and 64 x 64 (across):
    // the same values as the floating-point form, truncated the same way, at a fraction of the cost.
    const auto T = [&](int i, int j) { return static_cast<int>(blockValues[static_cast<std::size_t>(j) * mw + i]); };
    const int j = mapRow / kThresholdBlock;
    const int j1 = std::min(j + 1, mh - 1);
    const int dy = mapRow % kThresholdBlock;
    for (int i = 0; i < mw; ++i) {
        const int i1 = std::min(i + 1, mw - 1);
        const int a = T(i, j) * kThresholdBlock + (T(i, j1) - T(i, j)) * dy; // a x 64
        const int b = T(i1, j) * kThresholdBlock + (T(i1, j1) - T(i1, j)) * dy;
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(i) * kThresholdBlock;
        for (int dx = 0; dx < kThresholdBlock; ++dx)
            dst[dx] =
                static_cast<std::uint8_t>((a * kThresholdBlock + (b - a) * dx) / (kThresholdBlock * kThresholdBlock));
    }
}

std::vector<std::uint8_t> InterpolateThresholdMap(std::span<const std::uint8_t> blockValues, int mw, int mh)
{
    const std::size_t mapWidth = static_cast<std::size_t>(mw) * kThresholdBlock;
    std::vector<std::uint8_t> map(mapWidth * mh * kThresholdBlock);
    for (int r = 0; r < mh * kThresholdBlock; ++r)
        ThresholdMapRow(blockValues, mw, mh, r, std::span(map).subspan(r * mapWidth, mapWidth));
    return map;
}

void ApplyThresholdMap(std::span<std::uint8_t> grey, int width, int height, std::span<const std::uint8_t> blockValues,
                       int mw, int mh)
{
    const int offset = mh * kThresholdBlock - height;
    std::vector<std::uint8_t> mapRow(static_cast<std::size_t>(mw) * kThresholdBlock);
    for (int y = 0; y < height; ++y) {
        ThresholdMapRow(blockValues, mw, mh, y + offset, mapRow);
        std::uint8_t* row = grey.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            row[x] = row[x] <= mapRow[x] ? 0 : 255;
    }
}

namespace {

// The optimal threshold of every block, in one pass over the picture; the block histograms,
// kept for one band of blocks at a time (small for tall pictures), add up to `whole`.
std::vector<int> LocalThresholds(std::span<const std::uint8_t> grey, int width, int height, int mw, int mh,
                                 Histogram& whole)
{
    std::vector<int> local(static_cast<std::size_t>(mw) * mh);
    std::vector<Histogram> band(static_cast<std::size_t>(mw));
    for (int by = 0; by < mh; ++by) {
        std::fill(band.begin(), band.end(), Histogram{});
        for (int y = by * kThresholdBlock; y < std::min(height, (by + 1) * kThresholdBlock); ++y) {
            const std::uint8_t* row = grey.data() + static_cast<std::size_t>(y) * width;
            for (int bx = 0; bx < mw; ++bx) {
                Histogram& h = band[bx];
                for (int x = bx * kThresholdBlock; x < std::min(width, (bx + 1) * kThresholdBlock); ++x)
                    ++h[row[x]];
            }
        }
        for (int bx = 0; bx < mw; ++bx) {
            local[static_cast<std::size_t>(by) * mw + bx] = OptimalThreshold(band[bx]);
            for (int i = 0; i < 256; ++i)
                whole[i] += band[bx][i];
        }
    }
    return local;
}

} // namespace

bool AdaptiveThreshold(std::span<std::uint8_t> grey, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    const int mw = (width + kThresholdBlock - 1) / kThresholdBlock;
    const int mh = (height + kThresholdBlock - 1) / kThresholdBlock;
    Histogram whole{};
    const std::vector<int> local = LocalThresholds(grey, width, height, mw, mh, whole);
    const int global = OptimalThreshold(whole);
    if (global < 0 || std::any_of(local.begin(), local.end(), [](int t) { return t < 0; }))
        return false;

    std::vector<std::uint8_t> values(local.size());
    for (std::size_t b = 0; b < local.size(); ++b) {
        const float v =
            (1.0f - kGlobalWeight) * static_cast<float>(local[b]) + kGlobalWeight * static_cast<float>(global) + kBias;
        values[b] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }
    ApplyThresholdMap(grey, width, height, values, mw, mh);
    return true;
}

} // namespace quorlin::imaging
