// Truevision TGA: colour-mapped, true colour and grey pictures, plain or run-length encoded.
#include "imaging/ByteReader.h"
#include "imaging/Decoders.h"

#include <array>

namespace quorlin::imaging {

namespace {

using Rgba = std::array<std::uint8_t, 4>;

struct TgaHeader {
    int idLength, mapType, imageType, mapFirst, mapLength, mapDepth, width, height, depth, descriptor;

    int kind() const { return imageType & 7; } // 1 colour-mapped, 2 true colour, 3 grey
    bool rle() const { return imageType & 8; }
    int alphaBits() const { return descriptor & 0x0F; }
};

TgaHeader ReadHeader(Bytes file)
{
    ByteReader r(file);
    TgaHeader h{};
    h.idLength = r.u8();
    h.mapType = r.u8();
    h.imageType = r.u8();
    h.mapFirst = r.u16le();
    h.mapLength = r.u16le();
    h.mapDepth = r.u8();
    r.skip(4); // origin
    h.width = r.u16le();
    h.height = r.u16le();
    h.depth = r.u8();
    h.descriptor = r.u8();
    return h;
}

bool ValidHeader(const TgaHeader& h)
{
    if (h.mapType > 1 || h.width == 0 || h.height == 0 || (h.descriptor & 0xC0) != 0)
        return false;
    if (h.imageType != 1 && h.imageType != 2 && h.imageType != 3 && h.imageType != 9 && h.imageType != 10 &&
        h.imageType != 11)
        return false;
    if (h.mapType == 1 && h.mapDepth != 15 && h.mapDepth != 16 && h.mapDepth != 24 && h.mapDepth != 32)
        return false;
    switch (h.kind()) {
    case 1:
        return h.mapType == 1 && (h.depth == 8 || h.depth == 16);
    case 2:
        return h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32;
    default:
        return h.depth == 8 || h.depth == 16;
    }
}

std::uint8_t Expand5(unsigned v)
{
    return static_cast<std::uint8_t>((v * 255 + 15) / 31);
}

// One stored colour of `depth` bits (map entries and true-colour dots share the layouts).
Rgba ColourOf(const std::uint8_t* p, int depth, bool alphaUsed)
{
    switch (depth) {
    case 15:
    case 16: {
        const unsigned v = p[0] | (p[1] << 8);
        const std::uint8_t a = (depth == 16 && alphaUsed && !(v & 0x8000)) ? 0 : 0xFF;
        return {Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31), a};
    }
    case 24:
        return {p[2], p[1], p[0], 0xFF};
    default:
        return {p[2], p[1], p[0], alphaUsed ? p[3] : std::uint8_t{0xFF}};
    }
}

class TgaDots {
public:
    TgaDots(const TgaHeader& h, std::vector<Rgba> map) : h_(h), map_(std::move(map)) {}

    std::size_t bytesPerDot() const { return (h_.depth + 7) / 8; }

    std::optional<Rgba> colour(const std::uint8_t* p) const
    {
        switch (h_.kind()) {
        case 1: {
            const unsigned index = h_.depth == 8 ? p[0] : (p[0] | (p[1] << 8));
            if (index < static_cast<unsigned>(h_.mapFirst) || index - h_.mapFirst >= map_.size())
                return std::nullopt;
            return map_[index - h_.mapFirst];
        }
        case 2:
            return ColourOf(p, h_.depth, h_.alphaBits() > 0);
        default:
            return Rgba{p[0], p[0], p[0], h_.depth == 16 ? p[1] : std::uint8_t{0xFF}};
        }
    }

private:
    const TgaHeader& h_;
    std::vector<Rgba> map_;
};

std::optional<std::vector<Rgba>> ReadColourMap(const TgaHeader& h, ByteReader& r)
{
    std::vector<Rgba> map;
    if (h.mapType == 0)
        return map;
    const std::size_t entry = (h.mapDepth + 7) / 8;
    const auto bytes = r.bytes(entry * h.mapLength);
    if (!r.ok())
        return std::nullopt;
    // Map entries of 32 bits carry alpha; 16-bit entries keep their attribute bit unused.
    for (int i = 0; i < h.mapLength; ++i)
        map.push_back(ColourOf(bytes.data() + i * entry, h.mapDepth, h.mapDepth == 32));
    return map;
}

// Collects the dots of one file row and hands the row on when it is full, turned the right way.
class TgaRows {
public:
    TgaRows(const TgaHeader& h, RowSink& sink) : h_(h), sink_(sink), row_(static_cast<std::size_t>(h.width) * 4) {}

    void store(const Rgba& c)
    {
        const int x = (h_.descriptor & 0x10) ? h_.width - 1 - column_ : column_;
        std::copy(c.begin(), c.end(), row_.begin() + x * 4);
        if (++column_ < h_.width)
            return;
        const int y = (h_.descriptor & 0x20) ? fileRow_ : h_.height - 1 - fileRow_;
        if (sink_.wants(y))
            sink_.put(y, row_.data(), DotFormat::Rgba);
        column_ = 0;
        ++fileRow_;
    }

private:
    const TgaHeader& h_;
    RowSink& sink_;
    std::vector<std::uint8_t> row_;
    int column_ = 0, fileRow_ = 0;
};

bool ReadDots(const TgaHeader& h, const TgaDots& dots, ByteReader& r, RowSink& sink)
{
    const std::size_t total = static_cast<std::size_t>(h.width) * h.height;
    const std::size_t size = dots.bytesPerDot();
    TgaRows rows(h, sink);
    for (std::size_t i = 0; i < total;) {
        std::size_t count = 1;
        bool run = false;
        if (h.rle()) {
            const std::uint8_t packet = r.u8();
            count = (packet & 0x7F) + 1u;
            run = packet & 0x80;
        }
        const auto first = r.bytes(run ? size : size * count);
        if (!r.ok())
            return false;
        // A packet that reaches past the last dot is cut off there.
        for (std::size_t k = 0; k < count && i < total; ++k, ++i) {
            const auto c = dots.colour(first.data() + (run ? 0 : k * size));
            if (!c)
                return false;
            rows.store(*c);
        }
    }
    return true;
}

} // namespace

bool LooksLikeTga(Bytes file)
{
    if (file.size() < 18)
        return false;
    const TgaHeader h = ReadHeader(file);
    if (!ValidHeader(h))
        return false;
    const std::size_t header = 18u + h.idLength + static_cast<std::size_t>(h.mapLength) * ((h.mapDepth + 7) / 8);
    const std::size_t dots = static_cast<std::size_t>(h.width) * h.height * ((h.depth + 7) / 8);
    return h.rle() ? file.size() > header : file.size() >= header + dots;
}

bool DecodeTga(Bytes file, RowSink& sink)
{
    if (file.size() < 18)
        return false;
    const TgaHeader h = ReadHeader(file);
    if (!ValidHeader(h))
        return false;
    ByteReader r(file, 18 + h.idLength);
    auto map = ReadColourMap(h, r);
    if (!map || !BeginPicture(sink, h.width, h.height))
        return false;
    const TgaDots dots(h, std::move(*map));
    return ReadDots(h, dots, r, sink);
}

} // namespace quorlin::imaging
