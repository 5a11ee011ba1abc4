#include "imaging/Dither.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quorlin::imaging {

namespace {

struct Named {
    Dither dither;
    std::string_view name;
};

constexpr Named kNames[] = {
    {Dither::Off, "adaptive"},
    {Dither::FloydSteinberg, "floyd-steinberg"},
    {Dither::Atkinson, "atkinson"},
    {Dither::Ordered, "ordered"},
};

// Where a dot's error goes: columns to the right of it (dx) in this row or the rows below (dy),
// with weight / divisor of the error each.
struct Share {
    int dx, dy, weight;
};

struct Diffusion {
    int divisor;
    std::array<Share, 6> shares;
};

constexpr Diffusion kAtkinson{8, {{{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}}};

// Error diffusion row by row from the top, left to right. The errors waiting for the next rows are
// kept in three rows of integers with two columns of margin on each side.
void Diffuse(std::span<std::uint8_t> dots, int w, int h, const Diffusion& diffusion)
{
    const std::size_t stride = static_cast<std::size_t>(w) + 4;
    std::vector<int> error(stride * 3, 0);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dots.data() + static_cast<std::size_t>(y) * w;
        int* here = error.data() + static_cast<std::size_t>(y % 3) * stride + 2;
        for (int x = 0; x < w; ++x) {
            const int wanted = row[x] + here[x] / diffusion.divisor;
            const int printed = wanted < 128 ? 0 : 255;
            row[x] = static_cast<std::uint8_t>(printed);
            const int rest = wanted - printed;
            for (const Share& s : diffusion.shares)
                error[static_cast<std::size_t>((y + s.dy) % 3) * stride + 2 + static_cast<std::size_t>(x + s.dx)] +=
                    rest * s.weight;
        }
        std::fill_n(here - 2, stride, 0); // this row's slot serves the row three below next
    }
}

// Floyd-Steinberg: 7/16 of a dot's error to the next dot, 3/16, 5/16 and 1/16 to the three below
// it. It is what photographs on receipts are printed with, so it has a loop of its own: the share
// for the next dot stays in a register, and each sum for the row below is complete, and written
// once, when the dot right of it is done; two rows of sums in sixteenths, no modulo, no divisor
// read from a table. The sums are those of the table-driven loop, so the dots are too.
void DiffuseFloydSteinberg(std::span<std::uint8_t> dots, int w, int h)
{
    // Two rows of sums, each with a column of margin on its left for the 3/16 of the first dot.
    std::vector<int> error(2 * (static_cast<std::size_t>(w) + 1), 0);
    int* here = error.data() + 1;
    int* below = here + w + 1;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dots.data() + static_cast<std::size_t>(y) * w;
        int right = 0;     // the last dot's 7/16, for this dot
        int belowLeft = 0; // below[x - 1] without this dot's 3/16
        int belowHere = 0; // below[x] so far: the last dot's 1/16
        for (int x = 0; x < w; ++x) {
            const int wanted = row[x] + (here[x] + right) / 16;
            const int printed = wanted < 128 ? 0 : 255;
            row[x] = static_cast<std::uint8_t>(printed);
            const int rest = wanted - printed;
            right = 7 * rest;
            below[x - 1] = belowLeft + 3 * rest;
            belowLeft = belowHere + 5 * rest;
            belowHere = rest;
        }
        if (w > 0)
            below[w - 1] = belowLeft; // the last dot's 1/16 falls off the right edge
        std::swap(here, below);       // every sum of the next row below gets written again
    }
}

// The 8 x 8 Bayer matrix: each dot's threshold, spread evenly over 0..255.
void Order(std::span<std::uint8_t> dots, int w, int h)
{
    static constexpr std::array<std::array<int, 8>, 8> kBayer = {{{0, 32, 8, 40, 2, 34, 10, 42},
                                                                  {48, 16, 56, 24, 50, 18, 58, 26},
                                                                  {12, 44, 4, 36, 14, 46, 6, 38},
                                                                  {60, 28, 52, 20, 62, 30, 54, 22},
                                                                  {3, 35, 11, 43, 1, 33, 9, 41},
                                                                  {51, 19, 59, 27, 49, 17, 57, 25},
                                                                  {15, 47, 7, 39, 13, 45, 5, 37},
                                                                  {63, 31, 55, 23, 61, 29, 53, 21}}};
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dots.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            row[x] = row[x] * 64 < kBayer[y % 8][x % 8] * 256 + 128 ? 0 : 255;
    }
}

} // namespace

std::string_view DitherName(Dither dither)
{
    for (const Named& n : kNames)
        if (n.dither == dither)
            return n.name;
    return kNames[0].name;
}

std::optional<Dither> DitherFromName(std::string_view name)
{
    for (const Named& n : kNames)
        if (n.name == name)
            return n.dither;
    return std::nullopt;
}

void ApplyDither(GreyImage& grey, Dither dither)
{
    ApplyDither(grey.dots, grey.width, grey.height, dither);
}

void ApplyDither(std::span<std::uint8_t> dots, int width, int height, Dither dither)
{
    switch (dither) {
    case Dither::Off:
        break;
    case Dither::FloydSteinberg:
        DiffuseFloydSteinberg(dots, width, height);
        break;
    case Dither::Atkinson:
        Diffuse(dots, width, height, kAtkinson);
        break;
    case Dither::Ordered:
        Order(dots, width, height);
        break;
    }
}

} // namespace quorlin::imaging
