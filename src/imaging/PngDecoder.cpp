// PNG through libpng: every colour type and bit depth, interlaced or not, transparency chunks
// turned into alpha, 16-bit samples rounded to 8 bits.
#include "imaging/Decoders.h"

#include <cstring>

#include <png.h>

namespace quorlin::imaging {

namespace {

struct MemorySource {
    Bytes data;
    std::size_t pos = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto* src = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (length > src->data.size() - src->pos)
        png_error(png, "truncated");
    std::memcpy(out, src->data.data() + src->pos, length);
    src->pos += length;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Holds no object with a destructor: a library error jumps straight back to the setjmp here.
bool DecodeInto(png_structp png, png_infop info, MemorySource& src, Image& img, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &src, ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (static_cast<std::uint64_t>(width) * height > PixelLimit())
        return false;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4 || !img.allocate(width, height))
        return false;
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = img.row(static_cast<int>(y));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

} // namespace

std::optional<Image> DecodePng(Bytes file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    MemorySource src{file};
    Image img;
    std::vector<png_bytep> rows;
    const bool ok = info && DecodeInto(png, info, src, img, rows);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok)
        return std::nullopt;
    return img;
}

} // namespace quorlin::imaging
