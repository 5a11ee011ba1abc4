// Where a decoder puts a picture's dots, one row at a time, so that whoever takes them keeps only
// what it needs: the scaled grey picture of a logo, the colour threshold of a raster print, or the
// whole picture for a preview.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorlin::imaging {

// How the dots of a row are stored: 8 bits a sample, alpha straight (not premultiplied).
enum class DotFormat { Grey, GreyAlpha, Rgb, Rgba };

constexpr std::size_t BytesPerDot(DotFormat format)
{
    switch (format) {
    case DotFormat::Grey:
        return 1;
    case DotFormat::GreyAlpha:
        return 2;
    case DotFormat::Rgb:
        return 3;
    case DotFormat::Rgba:
        break;
    }
    return 4;
}

// Takes the rows of one picture from one decoder, on the decoder's thread.
class RowSink {
public:
    virtual ~RowSink() = default;

    // The picture's size, told once before any row (both sides positive). False refuses the
    // picture and the decoder stops at once.
    virtual bool begin(int width, int height) = 0;
    // Whether row y (from the top) is needed at all; a decoder that can pass over a row cheaply
    // asks first, the others deliver every row.
    virtual bool wants(int y) const = 0;
    // Row y from the top, `width` dots in `format`, rows in any order, each row once. Interlaced
    // pictures deliver a row in several parts: then only the dots at columns first, first + step,
    // first + 2 step, ... of the full-width row are valid this time.
    virtual void put(int y, const std::uint8_t* dots, DotFormat format, int first = 0, int step = 1) = 0;

protected:
    RowSink() = default;
    RowSink(const RowSink&) = default;
    RowSink& operator=(const RowSink&) = default;
};

} // namespace quorlin::imaging
