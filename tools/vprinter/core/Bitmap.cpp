#include "Bitmap.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quorlin::vprinter {

Bitmap Magnify(const Bitmap& source, int sx, int sy)
{
    if (sx == 1 && sy == 1)
        return source;
    Bitmap out(source.width * sx, source.height * sy);
    if (out.dots.empty())
        return out;
    const auto row = [&](int y) { return out.dots.data() + static_cast<std::size_t>(y) * out.width; };
    // Each source row is widened once; the rows below it are copies.
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* from = source.dots.data() + static_cast<std::size_t>(y) * source.width;
        std::uint8_t* to = row(y * sy);
        for (int x = 0; x < out.width; ++x)
            to[x] = from[x / sx];
        for (int copy = 1; copy < sy; ++copy)
            std::memcpy(row(y * sy + copy), to, static_cast<std::size_t>(out.width));
    }
    return out;
}

Bitmap Resize(const Bitmap& source, int width, int height)
{
    Bitmap out(width, height);
    if (source.Empty())
        return out;
    // Row by row: every character printed in font A comes through here.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from =
            source.dots.data() +
            static_cast<std::size_t>(static_cast<long long>(y) * source.height / height) * source.width;
        std::uint8_t* to = out.dots.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            to[x] = from[static_cast<long long>(x) * source.width / width] != 0;
    }
    return out;
}

void Overlay(Bitmap& target, const Bitmap& source, int x, int y)
{
    // Clipped once, then row by row: every character and picture of a receipt comes through here.
    const auto span = [](int at, int size, int room) {
        const long long from = std::max(0LL, -static_cast<long long>(at));
        const long long to = std::min(static_cast<long long>(size), static_cast<long long>(room) - at);
        return std::pair{static_cast<int>(std::min<long long>(from, size)), static_cast<int>(std::max(to, 0LL))};
    };
    const auto [fromX, toX] = span(x, source.width, target.width);
    const auto [fromY, toY] = span(y, source.height, target.height);
    for (int sy = fromY; sy < toY; ++sy) {
        const std::uint8_t* from = source.dots.data() + static_cast<std::size_t>(sy) * source.width;
        std::uint8_t* to = target.dots.data() + static_cast<std::size_t>(y + sy) * target.width;
        if (toX > fromX)
            OrDots(to + x + fromX, from + fromX, static_cast<std::size_t>(toX - fromX));
    }
}

void OrDots(std::uint8_t* to, const std::uint8_t* from, std::size_t count)
{
    // Eight dots a step: every character and picture of a receipt comes through here.
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, to + i, 8);
        std::memcpy(&b, from + i, 8);
        a |= b;
        std::memcpy(to + i, &a, 8);
    }
    for (; i < count; ++i)
        to[i] |= from[i];
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool WritePng(const Bitmap& bitmap, const std::filesystem::path& file, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    if (bitmap.Empty())
        return fail("empty picture");
    File out(std::fopen(file.c_str(), "wb"));
    if (!out)
        return fail("cannot create the file");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return fail("libpng could not start");
    }
    std::vector<png_byte> row(static_cast<std::size_t>((bitmap.width + 7) / 8));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return fail("libpng failed while writing");
    }
    png_init_io(png, out.get());
    png_set_IHDR(png, info, bitmap.width, bitmap.height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 8 dots per millimetre is 8000 dots per metre.
    png_set_pHYs(png, info, 8000, 8000, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < bitmap.height; ++y) {
        std::fill(row.begin(), row.end(), 0xFF);
        for (int x = 0; x < bitmap.width; ++x)
            if (bitmap.Get(x, y))
                row[static_cast<std::size_t>(x / 8)] &= static_cast<png_byte>(~(0x80 >> (x % 8)));
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::optional<Bitmap> ReadPng(const std::filesystem::path& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> grey(PNG_IMAGE_SIZE(image));
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, grey.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    Bitmap out(static_cast<int>(image.width), static_cast<int>(image.height));
    for (std::size_t i = 0; i < grey.size(); ++i)
        out.dots[i] = grey[i] < 128 ? 1 : 0;
    return out;
}

} // namespace quorlin::vprinter
