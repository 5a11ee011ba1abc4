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
    std::vector<Share> shares;
};

const Diffusion& DiffusionOf(Dither dither)
{
    static const Diffusion kFloydSteinberg{16, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
    static const Diffusion kAtkinson{8, {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}};
    return dither == Dither::Atkinson ? kAtkinson : kFloydSteinberg;
}

// Error diffusion row by row from the top, left to right. The errors waiting for the next rows are
// kept in three rows of integers with two columns of margin on each side.
void Diffuse(GreyImage& grey, const Diffusion& diffusion)
{
    const int w = grey.width;
    const std::size_t stride = static_cast<std::size_t>(w) + 4;
    std::vector<int> error(stride * 3, 0);
    for (int y = 0; y < grey.height; ++y) {
        std::uint8_t* row = grey.dots.data() + static_cast<std::size_t>(y) * w;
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

// The 8 x 8 Bayer matrix: each dot's threshold, spread evenly over 0..255.
void Order(GreyImage& grey)
{
    static constexpr std::array<std::array<int, 8>, 8> kBayer = {{{0, 32, 8, 40, 2, 34, 10, 42},
                                                                  {48, 16, 56, 24, 50, 18, 58, 26},
                                                                  {12, 44, 4, 36, 14, 46, 6, 38},
                                                                  {60, 28, 52, 20, 62, 30, 54, 22},
                                                                  {3, 35, 11, 43, 1, 33, 9, 41},
                                                                  {51, 19, 59, 27, 49, 17, 57, 25},
                                                                  {15, 47, 7, 39, 13, 45, 5, 37},
                                                                  {63, 31, 55, 23, 61, 29, 53, 21}}};
    for (int y = 0; y < grey.height; ++y) {
        std::uint8_t* row = grey.dots.data() + static_cast<std::size_t>(y) * grey.width;
        for (int x = 0; x < grey.width; ++x)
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
    if (dither == Dither::Ordered)
        Order(grey);
    else if (dither != Dither::Off)
        Diffuse(grey, DiffusionOf(dither));
}

} // namespace quorlin::imaging
