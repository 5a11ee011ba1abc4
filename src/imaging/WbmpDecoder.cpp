// Wireless bitmap (type 0): a tiny header of multi-byte integers and one bit a dot, 1 = white.
#include "imaging/ByteReader.h"
#include "imaging/Decoders.h"

namespace quorlin::imaging {

namespace {

struct WbmpHeader {
    std::uint64_t width = 0, height = 0;
    std::size_t dotsAt = 0;
};

// Multi-byte integer: seven bits a byte, high bit set on every byte but the last.
std::optional<std::uint64_t> ReadMultiByte(ByteReader& r)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t b = r.u8();
        if (!r.ok())
            return std::nullopt;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return value;
    }
    return std::nullopt;
}

std::optional<WbmpHeader> ReadHeader(Bytes file)
{
    ByteReader r(file);
    const auto type = ReadMultiByte(r);
    if (!type || *type != 0 || r.u8() != 0)
        return std::nullopt;
    const auto w = ReadMultiByte(r);
    const auto h = ReadMultiByte(r);
    if (!w || !h || *w == 0 || *h == 0)
        return std::nullopt;
    return WbmpHeader{*w, *h, r.pos()};
}

std::uint64_t RowBytes(const WbmpHeader& h)
{
    return (h.width + 7) / 8;
}

} // namespace

// Without a signature, only a header whose size accounts for the whole file counts.
bool LooksLikeWbmp(Bytes file)
{
    const auto h = ReadHeader(file);
    return h && h->height <= (file.size() - h->dotsAt) / RowBytes(*h) &&
           file.size() - h->dotsAt == RowBytes(*h) * h->height;
}

bool DecodeWbmp(Bytes file, RowSink& sink)
{
    const auto h = ReadHeader(file);
    if (!h || (file.size() - h->dotsAt) / RowBytes(*h) < h->height ||
        !BeginPicture(sink, static_cast<std::int64_t>(h->width), static_cast<std::int64_t>(h->height)))
        return false;
    const std::size_t rowBytes = RowBytes(*h);
    const int width = static_cast<int>(h->width), height = static_cast<int>(h->height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        if (!sink.wants(y))
            continue;
        const std::uint8_t* src = file.data() + h->dotsAt + y * rowBytes;
        for (int x = 0; x < width; ++x)
            row[x] = ((src[x / 8] >> (7 - x % 8)) & 1) ? 0xFF : 0;
        sink.put(y, row.data(), DotFormat::Grey);
    }
    return true;
}

} // namespace quorlin::imaging
