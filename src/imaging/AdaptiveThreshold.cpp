#include "imaging/AdaptiveThreshold.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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

// The lower class's totals at each threshold tried: dots, sum of values, sum of their squares.
struct LowerClass {
    std::array<double, 256> w, m, q;
};

// Potential difference: the lower class's sum of n (t - i)^2 less the upper's, over their total,
// as near 0 as can be. Every term is a whole number below 2^53, so the sums are exact.
Best BestBalance(const LowerClass& c, double N, double M, double Q, int gmin, int gmax)
{
    const auto balance = [&](int t) {
        const double tt = static_cast<double>(t) * t;
        const double d =
            (tt * c.w[t] - 2 * t * c.m[t] + c.q[t]) - (tt * (N - c.w[t]) - 2 * t * (M - c.m[t]) + (Q - c.q[t]));
        return d / (tt * N - 2 * t * M + Q);
    };
    // The lower sum only grows with t and the upper only shrinks, so the balance rises with t, and
    // its rounded value never falls: the best t is on either side of where it turns non-negative,
    // found by halving instead of trying every t. Of equal values the first counts, as in a scan.
    int lo = gmin, hi = gmax;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (balance(mid) >= 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    int best = lo;
    if (lo > gmin && (lo == gmax || std::fabs(balance(lo - 1)) <= std::fabs(balance(lo)))) {
        best = lo - 1;
        while (best > gmin && balance(best - 1) == balance(best))
            --best;
    }
    Best found;
    found.offer(-std::fabs(balance(best)), best);
    return found;
}

Criteria Evaluate(const Histogram& counts, int gmin, int gmax)
{
    // Totals; E = sum n ln n lets the entropy of each class come in constant time:
    // -sum (n/w) ln(n/w) = ln w - (sum n ln n) / w.
    double N = 0, M = 0, Q = 0, E = 0;
    std::array<double, 256> nLogN{};
    for (int i = gmin; i <= gmax; ++i) {
        const double n = static_cast<double>(counts[i]);
        N += n;
        M += i * n;
        Q += static_cast<double>(i) * i * n;
        nLogN[i] = n > 0 ? n * std::log(n) : 0.0;
        E += nLogN[i];
    }
    Criteria c;
    LowerClass lower; // filled for gmin .. gmax - 1 only
    double w1 = 0, m1 = 0, q1 = 0, e1 = 0;
    for (int t = gmin; t < gmax; ++t) {
        const double n = static_cast<double>(counts[t]);
        // A value no dot has leaves both classes, and so these three criteria, exactly as at t - 1,
        // which can never beat itself.
        if (n > 0) {
            w1 += n;
            m1 += t * n;
            q1 += static_cast<double>(t) * t * n;
            e1 += nLogN[t];
            const double w2 = N - w1, m2 = M - m1, q2 = Q - q1, e2 = E - e1;
            const double s1 = q1 / w1 - (m1 * m1) / (w1 * w1);
            const double s2 = q2 / w2 - (m2 * m2) / (w2 * w2);
            c.otsu.offer(-(s1 * w1 + s2 * w2), t);
            if (s1 > 0 && s2 > 0)
                c.kittler.offer(w1 * std::log(w1 / std::sqrt(s1)) + w2 * std::log(w2 / std::sqrt(s2)), t);
            c.entropy.offer((std::log(w1) - e1 / w1) + (std::log(w2) - e2 / w2), t);
        }
        lower.w[t] = w1;
        lower.m[t] = m1;
        lower.q[t] = q1;
    }
    c.potential = BestBalance(lower, N, M, Q, gmin, gmax);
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

namespace {

// Walks down the threshold map a row at a time. The bilinear weights are multiples of 1/64 and
// the block values whole numbers below 256, so the map is exact in integers scaled by 64 x 64:
// the same values as the floating-point form, truncated the same way. Down a block each map row
// is the one above plus a fixed step, so a row costs one addition a dot.
class MapWalker {
    static constexpr int kScaleShift = 12; // the map's values are scaled by 64 x 64
    static_assert(kThresholdBlock * kThresholdBlock == 1 << kScaleShift);

public:
    MapWalker(std::span<const std::uint8_t> blockValues, int mw, int mh, int firstRow)
        : values_(blockValues), mw_(mw), mh_(mh), row_(firstRow), sum_(static_cast<std::size_t>(mw) * kThresholdBlock),
          step_(sum_.size()), level_(sum_.size())
    {
        startBlockRow(firstRow % kThresholdBlock);
    }

    // The current map row, one value a dot.
    std::span<const std::uint8_t> row() const { return level_; }

    void next()
    {
        if (++row_ % kThresholdBlock != 0) {
            for (std::size_t x = 0; x < sum_.size(); ++x) {
                sum_[x] += step_[x];
                level_[x] = static_cast<std::uint8_t>(sum_[x] >> kScaleShift);
            }
        } else if (row_ < mh_ * kThresholdBlock) {
            startBlockRow(0);
        }
    }

private:
    // The map rows at the top of the current block row and of the one below, across the map
    // (both scaled by 64), give the current row at dy rows down and the step from one to the next.
    void startBlockRow(int dy)
    {
        const int j = row_ / kThresholdBlock, j1 = std::min(j + 1, mh_ - 1);
        const auto T = [&](int i, int jj) { return static_cast<int>(values_[static_cast<std::size_t>(jj) * mw_ + i]); };
        for (int i = 0; i < mw_; ++i) {
            const int i1 = std::min(i + 1, mw_ - 1);
            for (int dx = 0; dx < kThresholdBlock; ++dx) {
                const int top = T(i, j) * (kThresholdBlock - dx) + T(i1, j) * dx;
                const int bottom = T(i, j1) * (kThresholdBlock - dx) + T(i1, j1) * dx;
                const std::size_t x = static_cast<std::size_t>(i) * kThresholdBlock + dx;
                sum_[x] = top * (kThresholdBlock - dy) + bottom * dy;
                step_[x] = bottom - top;
                level_[x] = static_cast<std::uint8_t>(sum_[x] >> kScaleShift);
            }
        }
    }

    std::span<const std::uint8_t> values_;
    int mw_, mh_, row_;
    std::vector<std::int32_t> sum_, step_; // the current row and its step, scaled by 64 x 64
    std::vector<std::uint8_t> level_;      // the current row
};

} // namespace

std::vector<std::uint8_t> InterpolateThresholdMap(std::span<const std::uint8_t> blockValues, int mw, int mh)
{
    const std::size_t mapWidth = static_cast<std::size_t>(mw) * kThresholdBlock;
    std::vector<std::uint8_t> map(mapWidth * mh * kThresholdBlock);
    MapWalker walker(blockValues, mw, mh, 0);
    for (int r = 0; r < mh * kThresholdBlock; ++r, walker.next())
        std::copy(walker.row().begin(), walker.row().end(), map.begin() + r * mapWidth);
    return map;
}

void ReduceRows(std::span<const std::uint8_t> grey, int width, int height, std::span<const std::uint8_t> blockValues,
                int mw, int mh, const ReducedRowSink& take)
{
    MapWalker walker(blockValues, mw, mh, mh * kThresholdBlock - height);
    std::vector<std::uint8_t> reduced(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y, walker.next()) {
        const std::uint8_t* row = grey.data() + static_cast<std::size_t>(y) * width;
        const std::uint8_t* level = walker.row().data();
        for (int x = 0; x < width; ++x)
            reduced[x] = row[x] <= level[x] ? 0 : 255;
        take(y, reduced.data());
    }
}

void ApplyThresholdMap(std::span<std::uint8_t> grey, int width, int height, std::span<const std::uint8_t> blockValues,
                       int mw, int mh)
{
    ReduceRows(grey, width, height, blockValues, mw, mh, [&](int y, const std::uint8_t* dots) {
        std::copy_n(dots, width, grey.begin() + static_cast<std::ptrdiff_t>(y) * width);
    });
}

namespace {

// The counts of one block's dots. Four partial counts taken in turn keep runs of equal dots from
// waiting on each other's increment.
Histogram BlockHistogram(const std::uint8_t* grey, int width, int x0, int x1, int y0, int y1)
{
    std::array<std::array<std::uint32_t, 256>, 4> part{};
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = grey + static_cast<std::size_t>(y) * width;
        // A stretch of one value (blank paper, mostly) is counted at once.
        unsigned differs = 0;
        for (int x = x0; x < x1; ++x)
            differs |= row[x] ^ row[x0];
        if (differs == 0) {
            part[0][row[x0]] += static_cast<std::uint32_t>(x1 - x0);
            continue;
        }
        int x = x0;
        for (; x + 4 <= x1; x += 4) {
            ++part[0][row[x]];
            ++part[1][row[x + 1]];
            ++part[2][row[x + 2]];
            ++part[3][row[x + 3]];
        }
        for (; x < x1; ++x)
            ++part[0][row[x]];
    }
    Histogram counts;
    for (int i = 0; i < 256; ++i)
        counts[i] = std::uint64_t{part[0][i]} + part[1][i] + part[2][i] + part[3][i];
    return counts;
}

// The optimal threshold of every block; the block histograms add up to `whole`.
std::vector<int> LocalThresholds(std::span<const std::uint8_t> grey, int width, int height, int mw, int mh,
                                 Histogram& whole)
{
    std::vector<int> local(static_cast<std::size_t>(mw) * mh);
    for (int by = 0; by < mh; ++by)
        for (int bx = 0; bx < mw; ++bx) {
            const Histogram counts =
                BlockHistogram(grey.data(), width, bx * kThresholdBlock, std::min(width, (bx + 1) * kThresholdBlock),
                               by * kThresholdBlock, std::min(height, (by + 1) * kThresholdBlock));
            local[static_cast<std::size_t>(by) * mw + bx] = OptimalThreshold(counts);
            for (int i = 0; i < 256; ++i)
                whole[i] += counts[i];
        }
    return local;
}

} // namespace

BlockThresholds FindBlockThresholds(std::span<const std::uint8_t> grey, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const int mw = (width + kThresholdBlock - 1) / kThresholdBlock;
    const int mh = (height + kThresholdBlock - 1) / kThresholdBlock;
    Histogram whole{};
    const std::vector<int> local = LocalThresholds(grey, width, height, mw, mh, whole);
    const int global = OptimalThreshold(whole);
    if (global < 0 || std::any_of(local.begin(), local.end(), [](int t) { return t < 0; }))
        return {};

    BlockThresholds blocks{mw, mh, std::vector<std::uint8_t>(local.size())};
    for (std::size_t b = 0; b < local.size(); ++b) {
        const float v =
            (1.0f - kGlobalWeight) * static_cast<float>(local[b]) + kGlobalWeight * static_cast<float>(global) + kBias;
        blocks.values[b] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }
    return blocks;
}

bool AdaptiveThreshold(std::span<std::uint8_t> grey, int width, int height)
{
    const BlockThresholds blocks = FindBlockThresholds(grey, width, height);
    if (blocks.values.empty())
        return false;
    ApplyThresholdMap(grey, width, height, blocks.values, blocks.mw, blocks.mh);
    return true;
}

namespace {

// Eight reduced dots as one byte, the first dot in bit 7. The top bits of the inverted dots, one a
// byte, are gathered into the top byte by one multiplication: dot k's bit 8k lands on bit 63 - k,
// and every other product bit falls outside the top byte.
std::uint8_t PackEight(const std::uint8_t* dots)
{
    std::uint64_t word;
    std::memcpy(&word, dots, 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word); // dot k in byte k counted from the low end
    const std::uint64_t black = (~word & 0x8080808080808080u) >> 7;
    return static_cast<std::uint8_t>((black * 0x8040201008040201u) >> 56);
}

} // namespace

void PackRow(const std::uint8_t* dots, int width, std::uint8_t* out)
{
    const int whole = width / 8 * 8;
    for (int x = 0; x < whole; x += 8)
        *out++ = PackEight(dots + x);
    if (whole < width) {
        std::uint8_t tail[8];
        std::fill(std::copy(dots + whole, dots + width, tail), tail + 8, std::uint8_t{255});
        *out = PackEight(tail);
    }
}

} // namespace quorlin::imaging
