#include "imaging/ScaledGrey.h"

#include <algorithm>
#include <cstring>

namespace quorlin::imaging {

namespace {

// (306 r + 601 g + 117 b) / 1024 in 16-bit steps, so that eight dots fit a vector register: the
// sum is 256 (r + 2 g) plus a rest below 65536, and the rest's low byte can never lift the
// quotient, as the other part is a multiple of 256. For r = g = b = v it is v itself.
std::uint8_t Luma(std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    const auto rest = static_cast<std::uint16_t>(50 * r + 89 * g + 117 * b);
    return static_cast<std::uint8_t>((r + 2 * g + (rest >> 8)) >> 2);
}

// The grey levels of one row. Most rows have no transparent dot at all and need no mix with the
// paper; the plain loops vectorise, which is why the pointers are marked unaliased.
void GreyRow(const std::uint8_t* __restrict dots, DotFormat format, int count, std::uint8_t* __restrict grey)
{
    unsigned alpha = 0xFF;
    switch (format) {
    case DotFormat::Grey:
        std::memcpy(grey, dots, static_cast<std::size_t>(count));
        return;
    case DotFormat::Rgb:
        for (int x = 0; x < count; ++x)
            grey[x] = Luma(dots[x * 3], dots[x * 3 + 1], dots[x * 3 + 2]);
        return;
    case DotFormat::GreyAlpha:
        for (int x = 0; x < count; ++x) {
            grey[x] = dots[x * 2];
            alpha &= dots[x * 2 + 1];
        }
        break;
    case DotFormat::Rgba:
        for (int x = 0; x < count; ++x) {
            grey[x] = Luma(dots[x * 4], dots[x * 4 + 1], dots[x * 4 + 2]);
            alpha &= dots[x * 4 + 3];
        }
        break;
    }
    if (alpha == 0xFF)
        return;
    const std::size_t size = BytesPerDot(format);
    for (int x = 0; x < count; ++x)
        grey[x] = GreyOf(dots + x * size, format);
}

} // namespace

std::uint8_t GreyOf(const std::uint8_t* dot, DotFormat format)
{
    switch (format) {
    case DotFormat::Grey:
        return dot[0];
    case DotFormat::GreyAlpha:
        return static_cast<std::uint8_t>(OverPaper(dot[0], dot[1]));
    case DotFormat::Rgb:
        return Luma(dot[0], dot[1], dot[2]);
    case DotFormat::Rgba:
        break;
    }
    const unsigned a = dot[3];
    return Luma(OverPaper(dot[0], a), OverPaper(dot[1], a), OverPaper(dot[2], a));
}

bool ScaledGreySink::begin(int width, int height)
{
    const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
    sourceWidth_ = width;
    sourceColumn_.clear();
    sourceRow_.clear();
    if (maxWidth_ <= 0 || w <= static_cast<std::uint64_t>(maxWidth_)) {
        out_ = GreyImage{width, height, {}};
    } else {
        // A picture far wider than high still gets one row rather than keeping its width.
        const std::uint64_t newHeight = std::max<std::uint64_t>(1, h * static_cast<std::uint64_t>(maxWidth_) / w);
        out_ = GreyImage{maxWidth_, static_cast<int>(newHeight), {}};
        const float xScale = static_cast<float>(w) / static_cast<float>(maxWidth_);
        const float yScale = static_cast<float>(h) / static_cast<float>(newHeight);
        sourceColumn_.resize(static_cast<std::size_t>(maxWidth_));
        for (int x = 0; x < maxWidth_; ++x)
            sourceColumn_[x] = std::min(static_cast<int>(static_cast<float>(x) * xScale), width - 1);
        // Rows are sampled counting from the bottom of the picture, as the printer logo tools
        // always did, so the last rows of both pictures match.
        sourceRow_.resize(static_cast<std::size_t>(out_.height));
        for (int r = 0; r < out_.height; ++r) {
            const int fromBottom = std::min(static_cast<int>(static_cast<float>(r) * yScale), height - 1);
            sourceRow_[static_cast<std::size_t>(out_.height - 1 - r)] = height - 1 - fromBottom;
        }
    }
    if (static_cast<std::uint64_t>(out_.width) * static_cast<std::uint64_t>(out_.height) > PixelLimit())
        return false;
    out_.dots.resize(static_cast<std::size_t>(out_.width) * static_cast<std::size_t>(out_.height));
    return true;
}

bool ScaledGreySink::wants(int y) const
{
    return sourceRow_.empty() || std::binary_search(sourceRow_.begin(), sourceRow_.end(), y);
}

void ScaledGreySink::put(int y, const std::uint8_t* dots, DotFormat format, int first, int step)
{
    int row = y, rows = 1;
    if (!sourceRow_.empty()) {
        const auto [lo, hi] = std::equal_range(sourceRow_.begin(), sourceRow_.end(), y);
        row = static_cast<int>(lo - sourceRow_.begin());
        rows = static_cast<int>(hi - lo);
        if (rows == 0)
            return;
    }
    const std::size_t width = static_cast<std::size_t>(out_.width);
    std::uint8_t* grey = out_.dots.data() + static_cast<std::size_t>(row) * width;
    const std::size_t size = BytesPerDot(format);
    if (step != 1) {
        for (std::size_t x = 0; x < width; ++x) {
            const int source = sourceColumn_.empty() ? static_cast<int>(x) : sourceColumn_[x];
            if (source >= first && (source - first) % step == 0)
                grey[x] = GreyOf(dots + static_cast<std::size_t>(source) * size, format);
        }
    } else if (sourceColumn_.empty()) {
        GreyRow(dots, format, out_.width, grey);
    } else {
        gather_.resize(width * size);
        for (std::size_t x = 0; x < width; ++x)
            std::memcpy(gather_.data() + x * size, dots + static_cast<std::size_t>(sourceColumn_[x]) * size, size);
        GreyRow(gather_.data(), format, out_.width, grey);
    }
    for (int r = 1; r < rows; ++r)
        std::memcpy(grey + static_cast<std::size_t>(r) * width, grey, width);
}

std::optional<GreyImage> DecodeGrey(std::span<const std::uint8_t> bytes, int maxWidth)
{
    ScaledGreySink sink(maxWidth);
    if (!DecodeRows(bytes, sink))
        return std::nullopt;
    return sink.take();
}

GreyImage GreyLevels(const Image& picture, int maxWidth)
{
    ScaledGreySink sink(maxWidth);
    if (picture.width <= 0 || picture.height <= 0 || !sink.begin(picture.width, picture.height))
        return {};
    for (int y = 0; y < picture.height; ++y)
        if (sink.wants(y))
            sink.put(y, picture.row(y), DotFormat::Rgba, 0, 1);
    return sink.take();
}

} // namespace quorlin::imaging
