#include "imaging/MonoBitmap.h"

#include "imaging/AdaptiveThreshold.h"

#include <algorithm>

namespace quorlin {

namespace imaging {

Image ScaleToWidth(const Image& picture, int maxWidth)
{
    const auto w = static_cast<std::uint64_t>(picture.width);
    const auto h = static_cast<std::uint64_t>(picture.height);
    if (maxWidth <= 0 || w <= static_cast<std::uint64_t>(maxWidth))
        return picture;
    const std::uint64_t newHeight = h * static_cast<std::uint64_t>(maxWidth) / w;
    if (newHeight == 0)
        return picture;
    Image out;
    out.allocate(maxWidth, static_cast<std::int64_t>(newHeight));
    const float xScale = static_cast<float>(w) / static_cast<float>(maxWidth);
    const float yScale = static_cast<float>(h) / static_cast<float>(newHeight);
    std::vector<int> sourceColumn(static_cast<std::size_t>(maxWidth));
    for (int x = 0; x < maxWidth; ++x)
        sourceColumn[x] = std::min(static_cast<int>(static_cast<float>(x) * xScale), picture.width - 1);
    // Rows are sampled counting from the bottom of the picture, as the printer logo tools always
    // did, so the last rows of both pictures match.
    for (int r = 0; r < out.height; ++r) {
        const int fromBottom = std::min(static_cast<int>(static_cast<float>(r) * yScale), picture.height - 1);
        const std::uint8_t* src = picture.row(picture.height - 1 - fromBottom);
        std::uint8_t* dst = out.row(out.height - 1 - r);
        for (int x = 0; x < maxWidth; ++x)
            std::copy_n(src + sourceColumn[x] * 4, 4, dst + x * 4);
    }
    return out;
}

std::vector<std::uint8_t> GreyLevels(const Image& picture)
{
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    std::vector<std::uint8_t> grey(count);
    const std::uint8_t* p = picture.rgba.data();
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        unsigned r = p[0], g = p[1], b = p[2];
        if (const unsigned a = p[3]; a != 0xFF) { // most pictures have no transparent dot at all
            const unsigned paper = 255 * (255 - a) + 127;
            r = (r * a + paper) / 255;
            g = (g * a + paper) / 255;
            b = (b * a + paper) / 255;
        }
        grey[i] = static_cast<std::uint8_t>((306 * r + 601 * g + 117 * b) >> 10);
    }
    return grey;
}

} // namespace imaging

namespace {

// Packs the reduced dots (0 black, 255 white) of a width x height picture, eight dots a byte.
std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& dots, int width, int height, MonoBitmap::Layout layout)
{
    const std::size_t columnBytes = (static_cast<std::size_t>(height) + 7) / 8;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    std::vector<std::uint8_t> packed(rowBytes * 8 * columnBytes);
    const auto dot = [&](int x, int y) { return dots[static_cast<std::size_t>(y) * width + x] == 0; };
    if (layout == MonoBitmap::Layout::Row) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                packed[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(dot(x, y) << (7 - x % 8));
    } else {
        // One band of eight rows at a time, so the rows are read in order.
        for (int band = 0; band * 8 < height; ++band)
            for (int y = band * 8; y < std::min(height, band * 8 + 8); ++y)
                for (int x = 0; x < width; ++x)
                    packed[x * columnBytes + band] |= static_cast<std::uint8_t>(dot(x, y) << (7 - y % 8));
    }
    return packed;
}

} // namespace

void MonoBitmap::release()
{
    size = 0;
    data = {};
    width = 0;
    height = 0;
}

std::int32_t MonoBitmap::load(const std::string& path, Layout layout, std::int32_t maxWidth)
{
    release();
    const auto picture = imaging::DecodeImageFile(path);
    if (!picture)
        return -1;
    return load(*picture, layout, maxWidth);
}

std::int32_t MonoBitmap::load(const imaging::Image& picture, Layout layout, std::int32_t maxWidth)
{
    release();
    if (picture.width <= 0 || picture.height <= 0)
        return -1;
    std::vector<std::uint8_t> grey;
    int w = picture.width, h = picture.height;
    if (maxWidth > 0 && picture.width > maxWidth) {
        const imaging::Image scaled = imaging::ScaleToWidth(picture, maxWidth);
        grey = imaging::GreyLevels(scaled);
        w = scaled.width;
        h = scaled.height;
    } else {
        grey = imaging::GreyLevels(picture);
    }
    if (!imaging::AdaptiveThreshold(grey, w, h))
        return 0;
    data = Pack(grey, w, h, layout);
    width = w;
    height = h;
    size = static_cast<std::int32_t>(data.size());
    return size;
}

} // namespace quorlin
