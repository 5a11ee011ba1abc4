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
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(picture.width) * picture.height);
    const std::uint8_t* p = picture.rgba.data();
    for (std::uint8_t& g : grey) {
        const unsigned a = p[3];
        unsigned c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = (p[i] * a + 255 * (255 - a) + 127) / 255;
        g = static_cast<std::uint8_t>((306 * c[0] + 601 * c[1] + 117 * c[2]) >> 10);
        p += 4;
    }
    return grey;
}

} // namespace imaging

namespace {

// Packs the reduced dots (0 black, 255 white) of a width x height picture.
std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& dots, int width, int height, MonoBitmap::Layout layout)
{
    const std::size_t columnBytes = (static_cast<std::size_t>(height) + 7) / 8;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    std::vector<std::uint8_t> packed(rowBytes * 8 * columnBytes);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = dots.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (row[x] != 0)
                continue;
            if (layout == MonoBitmap::Layout::Column)
                packed[x * columnBytes + y / 8] |= static_cast<std::uint8_t>(0x80 >> (y % 8));
            else
                packed[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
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
