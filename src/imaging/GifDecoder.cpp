// GIF through giflib: the first picture of the file, interlaced or not, with its transparent index.
#include "imaging/Decoders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include <gif_lib.h>

namespace quorlin::imaging {

namespace {

struct MemorySource {
    Bytes data;
    std::size_t pos = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* src = static_cast<MemorySource*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), src->data.size() - src->pos);
    std::memcpy(out, src->data.data() + src->pos, n);
    src->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Reads extension blocks up to the first picture and keeps the transparent index of the last
// graphics control block seen.
bool SkipToFirstImage(GifFileType* gif, int& transparent)
{
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type == TERMINATE_RECORD_TYPE)
            return false;
        if (type != EXTENSION_RECORD_TYPE)
            continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            return false;
        GraphicsControlBlock gcb;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
            transparent = gcb.TransparentColor;
        while (block)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return false;
    }
}

// The first picture's colour table as RGBA, the transparent index clear; indexes past the table
// stay opaque black.
std::array<std::uint8_t, 256 * 4> RgbaTable(const ColorMapObject& map, int transparent)
{
    std::array<std::uint8_t, 256 * 4> table{};
    for (int i = 0; i < 256; ++i) {
        std::uint8_t* out = table.data() + i * 4;
        if (i < map.ColorCount) {
            const GifColorType& c = map.Colors[i];
            out[0] = c.Red;
            out[1] = c.Green;
            out[2] = c.Blue;
        }
        out[3] = i == transparent ? 0 : 0xFF;
    }
    return table;
}

} // namespace

bool DecodeGif(Bytes file, RowSink& sink)
{
    MemorySource src{file};
    int error = 0;
    GifHandle gif(DGifOpen(&src, ReadFromMemory, &error));
    int transparent = NO_TRANSPARENT_COLOR;
    if (!gif || !SkipToFirstImage(gif.get(), transparent))
        return false;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !BeginPicture(sink, desc.Width, desc.Height))
        return false;
    const auto table = RgbaTable(*map, transparent);
    const int width = desc.Width, height = desc.Height;
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * 4);
    // Interlaced pictures come in four passes: every 8th row from 0, every 8th from 4, every 4th
    // from 2, every 2nd from 1.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? kStart[pass] : 0;
        const int step = desc.Interlace ? kStep[pass] : 1;
        for (int y = start; y < height; y += step) {
            // Every line goes through the decompressor, needed or not.
            if (DGifGetLine(gif.get(), line.data(), width) == GIF_ERROR)
                return false;
            if (!sink.wants(y))
                continue;
            for (int x = 0; x < width; ++x)
                std::memcpy(rgba.data() + x * 4, table.data() + line[x] * 4, 4);
            sink.put(y, rgba.data(), DotFormat::Rgba);
        }
    }
    return true;
}

} // namespace quorlin::imaging
