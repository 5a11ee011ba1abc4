#include "imaging/MonoBitmap.h"

#include "imaging/AdaptiveThreshold.h"

#include <utility>

#include <algorithm>

namespace quorlin {

namespace {

// An 8 x 8 block of dots given as eight row bytes, the top row in the high byte, turned into its
// eight column bytes, the left column in the high byte (three rounds of swapping sub-blocks).
std::uint64_t Transpose8x8(std::uint64_t x)
{
    x = (x & 0xAA55AA55AA55AA55u) | ((x & 0x00AA00AA00AA00AAu) << 7) | ((x >> 7) & 0x00AA00AA00AA00AAu);
    x = (x & 0xCCCC3333CCCC3333u) | ((x & 0x0000CCCC0000CCCCu) << 14) | ((x >> 14) & 0x0000CCCC0000CCCCu);
    return (x & 0xF0F0F0F00F0F0F0Fu) | ((x & 0x00000000F0F0F0F0u) << 28) | ((x >> 28) & 0x00000000F0F0F0F0u);
}

// The grey picture reduced to black and white and packed in rows: W8 / 8 bytes a row, H8 rows, the
// dots past width and height white.
std::vector<std::uint8_t> ReduceToRows(const imaging::GreyImage& grey, const imaging::BlockThresholds& blocks)
{
    const std::size_t rowBytes = (static_cast<std::size_t>(grey.width) + 7) / 8;
    std::vector<std::uint8_t> packed(rowBytes * ((static_cast<std::size_t>(grey.height) + 7) / 8 * 8));
    imaging::ReduceRows(
        grey.dots, grey.width, grey.height, blocks.values, blocks.mw, blocks.mh,
        [&](int y, const std::uint8_t* dots) { imaging::PackRow(dots, grey.width, packed.data() + y * rowBytes); });
    return packed;
}

// A picture already reduced to 0 and 255 packed in rows, as ReduceToRows packs them.
std::vector<std::uint8_t> PackRows(const imaging::GreyImage& reduced)
{
    const std::size_t rowBytes = (static_cast<std::size_t>(reduced.width) + 7) / 8;
    std::vector<std::uint8_t> packed(rowBytes * ((static_cast<std::size_t>(reduced.height) + 7) / 8 * 8));
    for (int y = 0; y < reduced.height; ++y)
        imaging::PackRow(reduced.dots.data() + static_cast<std::size_t>(y) * reduced.width, reduced.width,
                         packed.data() + y * rowBytes);
    return packed;
}

// The same dots in columns: W8 columns of H8 / 8 bytes, each the transpose of its row bytes.
std::vector<std::uint8_t> RowsToColumns(const std::vector<std::uint8_t>& rows, std::size_t rowBytes)
{
    const std::size_t columnBytes = rows.size() / rowBytes / 8;
    std::vector<std::uint8_t> columns(rows.size());
    for (std::size_t band = 0; band < columnBytes; ++band)
        for (std::size_t xb = 0; xb < rowBytes; ++xb) {
            std::uint64_t block = 0;
            for (std::size_t k = 0; k < 8; ++k)
                block = block << 8 | rows[(band * 8 + k) * rowBytes + xb];
            block = Transpose8x8(block);
            for (std::size_t j = 0; j < 8; ++j)
                columns[(xb * 8 + j) * columnBytes + band] = static_cast<std::uint8_t>(block >> (56 - 8 * j));
        }
    return columns;
}

} // namespace

void MonoBitmap::release()
{
    size = 0;
    data = {};
    width = 0;
    height = 0;
}

std::int32_t MonoBitmap::load(const std::string& path, Layout layout, std::int32_t maxWidth, imaging::Dither dither)
{
    release();
    const auto bytes = imaging::ReadFileBytes(path);
    auto grey = bytes ? imaging::DecodeGrey(*bytes, maxWidth) : std::nullopt;
    if (!grey)
        return -1;
    return load(std::move(*grey), layout, dither);
}

std::int32_t MonoBitmap::load(const imaging::Image& picture, Layout layout, std::int32_t maxWidth,
                              imaging::Dither dither)
{
    release();
    if (picture.width <= 0 || picture.height <= 0)
        return -1;
    return load(imaging::GreyLevels(picture, maxWidth), layout, dither);
}

std::int32_t MonoBitmap::load(imaging::GreyImage grey, Layout layout, imaging::Dither dither)
{
    release();
    if (grey.width <= 0 || grey.height <= 0)
        return -1;
    if (dither == imaging::Dither::Off) {
        const imaging::BlockThresholds blocks = imaging::FindBlockThresholds(grey.dots, grey.width, grey.height);
        if (blocks.values.empty())
            return 0;
        data = ReduceToRows(grey, blocks);
    } else {
        imaging::ApplyDither(grey, dither);
        data = PackRows(grey);
    }
    if (layout == Layout::Column)
        data = RowsToColumns(data, (static_cast<std::size_t>(grey.width) + 7) / 8);
    width = grey.width;
    height = grey.height;
    size = static_cast<std::int32_t>(data.size());
    return size;
}

} // namespace quorlin
