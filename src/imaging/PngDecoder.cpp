// PNG through libspng, row by row: every colour type and bit depth, interlaced or not,
// transparency chunks turned into alpha, 16-bit samples rounded to 8 bits. Grey and colour
// pictures without transparency come out as they are stored, with no alpha to carry.
#include "imaging/Decoders.h"

#include <cstring>
#include <memory>

#include <spng.h>

namespace quorlin::imaging {

namespace {

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Text, profiles and other chunks are held to these sizes, so a file cannot ask for memory its
// picture does not need.
constexpr std::size_t kChunkLimit = std::size_t{1} << 24;
constexpr std::size_t kChunkCacheLimit = std::size_t{1} << 26;

// Where the dots of each Adam7 pass sit in a row.
constexpr int kPassFirst[] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassStep[] = {8, 8, 4, 4, 2, 2, 1};

struct Output {
    spng_format spng;
    DotFormat dots;
    bool wide; // 16 bits a sample, rounded to 8 before the row is handed on
};

Output ChooseOutput(const spng_ihdr& ihdr, bool transparency)
{
    if (ihdr.bit_depth == 16)
        return {SPNG_FMT_RGBA16, DotFormat::Rgba, true};
    if (!transparency && ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE)
        return {SPNG_FMT_G8, DotFormat::Grey, false};
    if (!transparency && ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR)
        return {SPNG_FMT_RGB8, DotFormat::Rgb, false};
    return {SPNG_FMT_RGBA8, DotFormat::Rgba, false};
}

// 16-bit samples to 8 bits, rounded to the nearest (v / 257) exactly as libpng's scaling does.
void Round16To8(std::vector<std::uint8_t>& row)
{
    const std::size_t samples = row.size() / 2;
    for (std::size_t i = 0; i < samples; ++i) {
        std::uint16_t v;
        std::memcpy(&v, row.data() + 2 * i, 2);
        const int high = v >> 8, low = v & 0xFF;
        row[i] = static_cast<std::uint8_t>(high + (((low - high + 128) * 65535) >> 24));
    }
}

} // namespace

bool DecodePng(Bytes file, RowSink& sink)
{
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
    spng_ihdr ihdr{};
    if (!ctx || spng_set_png_buffer(ctx.get(), file.data(), file.size()) != 0 ||
        spng_set_chunk_limits(ctx.get(), kChunkLimit, kChunkCacheLimit) != 0 || spng_get_ihdr(ctx.get(), &ihdr) != 0)
        return false;
    spng_trns trns{};
    const bool transparency = spng_get_trns(ctx.get(), &trns) == 0;
    const Output out = ChooseOutput(ihdr, transparency);
    if (!BeginPicture(sink, ihdr.width, ihdr.height) ||
        spng_decode_image(ctx.get(), nullptr, 0, out.spng, SPNG_DECODE_PROGRESSIVE | SPNG_DECODE_TRNS) != 0)
        return false;
    std::size_t imageBytes = 0;
    if (spng_decoded_image_size(ctx.get(), out.spng, &imageBytes) != 0)
        return false;
    std::vector<std::uint8_t> row(imageBytes / ihdr.height);
    for (;;) {
        spng_row_info info{};
        if (spng_get_row_info(ctx.get(), &info) != 0)
            return false;
        row.resize(imageBytes / ihdr.height);
        const int rc = spng_decode_row(ctx.get(), row.data(), row.size());
        if (rc != 0 && rc != SPNG_EOI)
            return false;
        if (out.wide)
            Round16To8(row);
        const int pass = ihdr.interlace_method ? info.pass : 6;
        sink.put(static_cast<int>(info.row_num), row.data(), out.dots, kPassFirst[pass], kPassStep[pass]);
        if (rc == SPNG_EOI)
            break;
    }
    // The chunks after the picture, up to the end mark, must be there and sound too.
    return spng_decode_chunks(ctx.get()) == 0;
}

} // namespace quorlin::imaging
