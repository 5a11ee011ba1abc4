// BMP files and the bitmaps inside icons: 1, 2, 4, 8, 16, 24 and 32 bits a dot, RLE4, RLE8 and
// bit fields, rows stored bottom-up (positive height) or top-down (negative height).
#include "imaging/ByteReader.h"
#include "imaging/Decoders.h"

#include <array>
#include <bit>

namespace quorlin::imaging {

namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

struct Rgb {
    std::uint8_t r, g, b;
};

struct DibHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bpp = 0;
    std::uint32_t compression = kRgb;
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha
    std::vector<Rgb> palette;
    std::size_t paletteEnd = 0; // where an icon's dots start
};

bool IsWindowsHeaderSize(std::uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

void SetDefaultMasks(DibHeader& h)
{
    if (h.bpp == 16)
        h.masks = {0x7C00, 0x03E0, 0x001F, 0};
    else if (h.bpp == 32)
        h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
}

bool ReadMasks(ByteReader& r, DibHeader& h, bool withAlpha)
{
    h.masks[0] = r.u32le();
    h.masks[1] = r.u32le();
    h.masks[2] = r.u32le();
    h.masks[3] = withAlpha ? r.u32le() : 0;
    return r.ok();
}

bool ReadPalette(ByteReader& r, DibHeader& h, std::uint32_t colorsUsed, int entryBytes)
{
    if (h.bpp > 8)
        return true;
    const std::uint32_t full = 1u << h.bpp;
    const std::uint32_t count = (colorsUsed == 0 || colorsUsed > full) ? full : colorsUsed;
    const auto bytes = r.bytes(static_cast<std::size_t>(count) * entryBytes);
    if (!r.ok())
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto* e = bytes.data() + static_cast<std::size_t>(i) * entryBytes;
        h.palette.push_back({e[2], e[1], e[0]});
    }
    return true;
}

std::optional<DibHeader> ReadDibHeader(Bytes file, std::size_t at)
{
    ByteReader r(file, at);
    DibHeader h;
    const std::uint32_t size = r.u32le();
    std::uint32_t colorsUsed = 0;
    if (size == 12) { // OS/2 and Windows 2 core header
        h.width = r.u16le();
        h.height = r.u16le();
        r.u16le();
        h.bpp = r.u16le();
    } else if (size >= 16 && size <= 124) {
        h.width = r.i32le();
        const std::int32_t height = r.i32le();
        h.topDown = height < 0;
        h.height = h.topDown ? -static_cast<std::int64_t>(height) : height;
        r.u16le();
        h.bpp = r.u16le();
        if (size >= 20)
            h.compression = r.u32le();
        if (size >= 36) {
            r.seek(at + 32);
            colorsUsed = r.u32le();
        }
        // OS/2 2.x headers reuse 3 and 4 for Huffman and RLE24, which nobody writes any more.
        if (!IsWindowsHeaderSize(size) && h.compression >= kBitFields)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!r.ok())
        return std::nullopt;

    SetDefaultMasks(h);
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        if (h.bpp != 16 && h.bpp != 32)
            return std::nullopt;
        r.seek(at + (size >= 52 ? 40 : size));
        if (!ReadMasks(r, h, h.compression == kAlphaBitFields || size >= 56))
            return std::nullopt;
        if (size >= 52 && h.compression == kBitFields && size < 56)
            h.masks[3] = 0;
        r.seek(at + size + (size >= 52 ? 0 : (h.compression == kAlphaBitFields ? 16 : 12)));
    } else {
        r.seek(at + size);
        if (size >= 56) { // later headers may name an alpha mask for plain 32-bit dots
            ByteReader m(file, at + 52);
            h.masks[3] = h.bpp == 32 ? m.u32le() : 0;
        }
    }
    if (!ReadPalette(r, h, colorsUsed, size == 12 ? 3 : 4))
        return std::nullopt;
    h.paletteEnd = r.pos();

    const bool depthOk =
        h.bpp == 1 || h.bpp == 2 || h.bpp == 4 || h.bpp == 8 || h.bpp == 16 || h.bpp == 24 || h.bpp == 32;
    if (!depthOk || (h.compression == kRle8 && h.bpp != 8) || (h.compression == kRle4 && h.bpp != 4))
        return std::nullopt;
    if (h.compression != kRgb && h.compression != kRle8 && h.compression != kRle4 && h.compression != kBitFields &&
        h.compression != kAlphaBitFields)
        return std::nullopt;
    return h;
}

// Widens a bit-field channel to 8 bits by repeating its bits, so full scale stays full scale.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t m)
        : mask(m), shift(m ? std::countr_zero(m) : 0), bits(m ? std::popcount(m >> std::countr_zero(m)) : 0)
    {
    }

    std::uint8_t operator()(std::uint32_t pixel) const
    {
        if (bits == 0)
            return 0;
        std::uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8)
            return static_cast<std::uint8_t>(v >> (bits - 8));
        std::uint32_t out = 0;
        for (int filled = 0; filled < 8; filled += bits)
            out = (out << bits) | v;
        return static_cast<std::uint8_t>(out >> (((8 + bits - 1) / bits) * bits - 8));
    }
};

void Put(std::uint8_t* row, std::int64_t x, Rgb c, std::uint8_t a = 0xFF)
{
    std::uint8_t* p = row + x * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = a;
}

bool DecodeIndexedRow(const DibHeader& h, const std::uint8_t* src, std::uint8_t* row)
{
    const int perByte = 8 / h.bpp;
    const unsigned valueMask = (1u << h.bpp) - 1;
    for (std::int64_t x = 0; x < h.width; ++x) {
        const int shift = 8 - h.bpp * (static_cast<int>(x % perByte) + 1);
        const unsigned index = (src[x / perByte] >> shift) & valueMask;
        if (index >= h.palette.size())
            return false;
        Put(row, x, h.palette[index]);
    }
    return true;
}

void DecodeDirectRow(const DibHeader& h, const std::uint8_t* src, std::uint8_t* row)
{
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    for (std::int64_t x = 0; x < h.width; ++x) {
        if (h.bpp == 24) {
            const std::uint8_t* p = src + x * 3;
            Put(row, x, {p[2], p[1], p[0]});
            continue;
        }
        std::uint32_t pixel;
        if (h.bpp == 16) {
            const std::uint8_t* p = src + x * 2;
            pixel = p[0] | (p[1] << 8);
        } else {
            const std::uint8_t* p = src + x * 4;
            pixel = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        }
        Put(row, x, {red(pixel), green(pixel), blue(pixel)}, h.masks[3] ? alpha(pixel) : 0xFF);
    }
}

std::size_t Stride(std::int64_t width, int bpp)
{
    return static_cast<std::size_t>((width * bpp + 31) / 32) * 4;
}

int ImageRow(const DibHeader& h, std::int64_t fileRow)
{
    return static_cast<int>(h.topDown ? fileRow : h.height - 1 - fileRow);
}

// Icons carry a one-bit mask after the colour dots: a set bit is a transparent dot. Old 32-bit
// icons leave their alpha bytes at zero and rely on the mask alone. A mask cut short makes every
// dot opaque.
struct IconMask {
    Bytes dib;
    std::size_t at = 0;
    bool complete = false;

    void apply(const DibHeader& h, std::int64_t fileRow, std::uint8_t* row) const
    {
        const std::size_t stride = Stride(h.width, 1);
        for (std::int64_t x = 0; x < h.width; ++x) {
            const bool transparent = complete && ((dib[at + fileRow * stride + x / 8] >> (7 - x % 8)) & 1);
            row[x * 4 + 3] = transparent ? 0 : 0xFF;
        }
    }
};

// The dots of the file, the mask of an icon applied.
struct DotSource {
    const DibHeader& h;
    Bytes file;
    std::size_t at;
    const IconMask* mask;
};

bool DecodeUncompressed(const DotSource& d, RowSink& sink)
{
    const DibHeader& h = d.h;
    const std::size_t stride = Stride(h.width, h.bpp);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(h.width) * 4);
    for (std::int64_t fr = 0; fr < h.height; ++fr) {
        const int y = ImageRow(h, fr);
        if (!sink.wants(y))
            continue;
        const std::uint8_t* src = d.file.data() + d.at + fr * stride;
        if (h.bpp <= 8) {
            if (!DecodeIndexedRow(h, src, row.data()))
                return false;
        } else {
            DecodeDirectRow(h, src, row.data());
        }
        if (d.mask)
            d.mask->apply(h, fr, row.data());
        sink.put(y, row.data(), DotFormat::Rgba);
    }
    return true;
}

// Whether the file holds every row of dots it claims.
bool DotsPresent(const DibHeader& h, Bytes file, std::size_t at)
{
    if (h.width <= 0 || h.height <= 0)
        return false;
    const std::size_t stride = Stride(h.width, h.bpp);
    const std::size_t lastRow = static_cast<std::size_t>((h.width * h.bpp + 7) / 8);
    if (at > file.size())
        return false;
    const std::size_t available = file.size() - at;
    return available >= lastRow && (available - lastRow) / stride >= static_cast<std::size_t>(h.height - 1);
}

// RLE4 and RLE8, a row at a time in file order: dots the stream skips (by a delta or an early end
// of line or picture) keep palette entry 0.
class RleDecoder {
public:
    RleDecoder(const DibHeader& h, RowSink& sink)
        : h_(h), sink_(sink), blank_(static_cast<std::size_t>(h.width) * 4), row_(blank_.size())
    {
        for (std::int64_t x = 0; x < h_.width; ++x)
            Put(blank_.data(), x, h_.palette[0]);
        row_ = blank_;
    }

    bool run(Bytes file, std::size_t at)
    {
        ByteReader r(file, at);
        while (y_ < h_.height) {
            const std::uint8_t count = r.u8();
            const std::uint8_t value = r.u8();
            if (!r.ok())
                return false;
            if (count > 0) {
                for (int i = 0; i < count; ++i)
                    if (!put(h_.bpp == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F)))
                        return false;
            } else if (value == 0) {
                moveTo(0, y_ + 1);
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                const std::int64_t dx = r.u8();
                moveTo(x_ + dx, y_ + r.u8());
            } else if (!absolute(r, value)) {
                return false;
            }
        }
        moveTo(0, h_.height);
        return true;
    }

private:
    bool absolute(ByteReader& r, int count)
    {
        const std::size_t bytes = h_.bpp == 8 ? count : (count + 1) / 2;
        const auto data = r.bytes(bytes + (bytes & 1));
        if (!r.ok())
            return false;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t b = h_.bpp == 8 ? data[i] : data[i / 2];
            if (!put(h_.bpp == 8 ? b : (i % 2 == 0 ? b >> 4 : b & 0x0F)))
                return false;
        }
        return true;
    }

    bool put(unsigned index)
    {
        if (index >= h_.palette.size())
            return false;
        if (x_ < h_.width && y_ < h_.height)
            Put(row_.data(), x_, h_.palette[index]);
        ++x_;
        return true;
    }

    // Hands on the rows finished by a move to row y (the current one and any skipped).
    void moveTo(std::int64_t x, std::int64_t y)
    {
        for (; y_ < y && y_ < h_.height; ++y_) {
            const int imageRow = ImageRow(h_, y_);
            if (sink_.wants(imageRow))
                sink_.put(imageRow, row_.data(), DotFormat::Rgba);
            row_ = blank_;
        }
        x_ = x;
        y_ = std::max(y_, y);
    }

    const DibHeader& h_;
    RowSink& sink_;
    std::vector<std::uint8_t> blank_, row_;
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;
};

bool DecodeDots(const DotSource& d, RowSink& sink)
{
    const DibHeader& h = d.h;
    if (h.compression == kRle8 || h.compression == kRle4)
        return !h.palette.empty() && BeginPicture(sink, h.width, h.height) && RleDecoder(h, sink).run(d.file, d.at);
    return DotsPresent(h, d.file, d.at) && BeginPicture(sink, h.width, h.height) && DecodeUncompressed(d, sink);
}

// Whether a 32-bit icon uses its alpha bytes at all.
bool AlphaUsed(const DibHeader& h, Bytes dib, std::size_t at)
{
    if (h.bpp != 32 || !DotsPresent(h, dib, at))
        return false;
    const std::size_t stride = Stride(h.width, h.bpp);
    for (std::int64_t fr = 0; fr < h.height; ++fr)
        for (std::int64_t x = 0; x < h.width; ++x)
            if (dib[at + fr * stride + x * 4 + 3] != 0)
                return true;
    return false;
}

} // namespace

bool DecodeBmp(Bytes file, RowSink& sink)
{
    ByteReader r(file, 10);
    const std::uint32_t dotsAt = r.u32le();
    if (!r.ok())
        return false;
    const auto h = ReadDibHeader(file, 14);
    return h && DecodeDots({*h, file, dotsAt, nullptr}, sink);
}

bool DecodeIconDib(Bytes dib, RowSink& sink)
{
    auto h = ReadDibHeader(dib, 0);
    if (!h || h->compression == kRle4 || h->compression == kRle8 || h->topDown)
        return false;
    h->height /= 2; // the header counts the colour dots and the mask
    if (h->width <= 0 || h->height <= 0)
        return false;
    if (h->bpp == 32)
        h->masks[3] = 0xFF000000;
    const std::size_t maskAt = h->paletteEnd + Stride(h->width, h->bpp) * h->height;
    const IconMask mask{dib, maskAt,
                        maskAt <= dib.size() &&
                            (dib.size() - maskAt) / Stride(h->width, 1) >= static_cast<std::size_t>(h->height)};
    const bool alphaUsed = AlphaUsed(*h, dib, h->paletteEnd);
    return DecodeDots({*h, dib, h->paletteEnd, alphaUsed ? nullptr : &mask}, sink);
}

} // namespace quorlin::imaging
