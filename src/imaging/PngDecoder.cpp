// PNG, row by row: every colour type and bit depth, interlaced or not, transparency chunks turned
// into alpha, 16-bit samples rounded to 8 bits. The chunks are walked here and the picture data
// inflated with zlib a row at a time; rows are unfiltered here too, because the libraries'
// byte-by-byte Paeth filter costs twice the inflating on photographs. Grey and colour pictures
// without transparency come out as they are stored, with no alpha to carry.
#include "imaging/ByteReader.h"
#include "imaging/Decoders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <libdeflate.h>
#include <zlib.h>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorlin::imaging {

namespace {

enum ColourType { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct Header {
    std::uint32_t width = 0, height = 0;
    int depth = 0, colour = 0;
    bool interlaced = false;

    int channels() const
    {
        switch (colour) {
        case kRgb:
            return 3;
        case kGreyAlpha:
            return 2;
        case kRgba:
            return 4;
        default:
            return 1;
        }
    }
    std::size_t rowBytes(std::uint32_t dots) const
    {
        return (static_cast<std::size_t>(dots) * channels() * depth + 7) / 8;
    }
    // Bytes from a dot to the same sample of the dot on its left, as the filters count them.
    std::size_t filterStep() const
    {
        return std::max<std::size_t>(1, static_cast<std::size_t>(channels()) * depth / 8);
    }
};

bool ValidHeader(const Header& h)
{
    static constexpr std::pair<int, unsigned> kDepths[] = {
        {kGrey, 1 | 2 | 4 | 8 | 16}, {kRgb, 8 | 16}, {kPalette, 1 | 2 | 4 | 8}, {kGreyAlpha, 8 | 16}, {kRgba, 8 | 16}};
    for (const auto& [colour, depths] : kDepths)
        if (colour == h.colour)
            return (depths & static_cast<unsigned>(h.depth)) != 0 &&
                   std::has_single_bit(static_cast<unsigned>(h.depth));
    return false;
}

// The chunks before the picture data that matter here, and where the data starts.
struct Chunks {
    Header header;
    std::array<std::uint8_t, 256 * 4> palette{}; // RGBA; entries past the table black and opaque
    int paletteSize = 0;
    bool transparency = false;
    std::array<std::uint16_t, 3> key{}; // grey or RGB sample values that are transparent
    std::size_t dataAt = 0;             // the first IDAT chunk
};

struct Chunk {
    std::uint32_t length = 0;
    std::array<char, 4> type{};
    Bytes body;
    bool sound = false; // the CRC matches

    bool is(const char* name) const { return std::memcmp(type.data(), name, 4) == 0; }
    bool critical() const { return (type[0] & 0x20) == 0; }
};

std::uint32_t Be32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The chunk at pos, or nothing when the file ends inside it.
std::optional<Chunk> ChunkAt(Bytes file, std::size_t pos)
{
    if (file.size() - std::min(pos, file.size()) < 12)
        return std::nullopt;
    Chunk c;
    c.length = Be32(file.data() + pos);
    if (c.length > 0x7FFFFFFF || file.size() - pos - 12 < c.length)
        return std::nullopt;
    std::memcpy(c.type.data(), file.data() + pos + 4, 4);
    c.body = file.subspan(pos + 8, c.length);
    const auto crc = crc32(0, file.data() + pos + 4, static_cast<uInt>(c.length + 4));
    c.sound = crc == Be32(file.data() + pos + 8 + c.length);
    return c;
}

bool ReadTransparency(const Chunk& c, Chunks& out)
{
    const Header& h = out.header;
    if (!c.sound) // a damaged ancillary chunk is left out, as the reference library does
        return true;
    if (h.colour == kPalette) {
        for (std::size_t i = 0; i < c.body.size() && i < 256; ++i)
            out.palette[i * 4 + 3] = c.body[i];
    } else if (h.colour == kGrey || h.colour == kRgb) {
        const std::size_t samples = h.colour == kGrey ? 1 : 3;
        if (c.body.size() < samples * 2)
            return true;
        for (std::size_t s = 0; s < samples; ++s)
            out.key[s] = static_cast<std::uint16_t>(c.body[2 * s] << 8 | c.body[2 * s + 1]);
    } else {
        return true;
    }
    out.transparency = true;
    return true;
}

std::optional<Chunks> ReadChunks(Bytes file)
{
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (file.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin()))
        return std::nullopt;
    Chunks out;
    for (std::size_t i = 0; i < 256; ++i)
        out.palette[i * 4 + 3] = 0xFF;
    bool headerSeen = false;
    for (std::size_t pos = 8;;) {
        const auto c = ChunkAt(file, pos);
        if (!c || (c->critical() && !c->sound) || headerSeen != !c->is("IHDR"))
            return std::nullopt;
        if (c->is("IHDR")) {
            if (c->length != 13)
                return std::nullopt;
            Header& h = out.header;
            h.width = Be32(c->body.data());
            h.height = Be32(c->body.data() + 4);
            h.depth = c->body[8];
            h.colour = c->body[9];
            h.interlaced = c->body[12] == 1;
            if (!ValidHeader(h) || c->body[10] != 0 || c->body[11] != 0 || c->body[12] > 1)
                return std::nullopt;
            headerSeen = true;
        } else if (c->is("PLTE")) {
            if (c->length % 3 != 0 || c->length > 256 * 3)
                return std::nullopt;
            out.paletteSize = static_cast<int>(c->length / 3);
            for (int i = 0; i < out.paletteSize; ++i)
                std::copy_n(c->body.data() + i * 3, 3, out.palette.begin() + i * 4);
        } else if (c->is("tRNS")) {
            ReadTransparency(*c, out);
        } else if (c->is("IDAT")) {
            out.dataAt = pos;
            return out.header.colour == kPalette && out.paletteSize == 0 ? std::nullopt : std::optional(out);
        } else if (c->is("IEND") || (c->critical() && !c->is("PLTE"))) {
            return std::nullopt; // no picture data, or a critical chunk we cannot read
        }
        pos += 12 + c->length;
    }
}

// Picture data up to this size is inflated at once by libdeflate, about twice as fast as zlib's
// stream; larger pictures stream through zlib a row at a time, so that memory follows the printed
// size rather than what the file claims.
constexpr std::size_t kWholeInflate = std::size_t{16} << 20;

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// A buffer written once from start to end, in huge pages where the system gives them: fresh small
// pages cost a fault each, which would eat what the faster inflating gains.
class HugeBuffer {
public:
    explicit HugeBuffer(std::size_t size) : size_(size)
    {
        constexpr std::size_t kHuge = std::size_t{2} << 20;
        const std::size_t rounded = (size + kHuge - 1) / kHuge * kHuge;
        data_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kHuge, std::max(rounded, kHuge))));
        if (data_)
            ::madvise(data_.get(), std::max(rounded, kHuge), MADV_HUGEPAGE);
    }
    std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return data_ ? size_ : 0; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_;
};

// The zlib stream of the consecutive IDAT chunks, handed out a row at a time.
class PictureData {
public:
    PictureData(Bytes file, std::size_t at) : file_(file), next_(at) {}
    ~PictureData()
    {
        if (started_)
            inflateEnd(&z_);
    }
    PictureData(const PictureData&) = delete;
    PictureData& operator=(const PictureData&) = delete;

    // Inflates all of a picture of `size` bytes at once; false when it cannot be (the stream is
    // then read as it comes).
    bool inflateWhole(std::size_t size)
    {
        std::size_t pos = next_, packedSize = 0;
        for (auto c = ChunkAt(file_, pos); c && c->is("IDAT") && c->sound; c = ChunkAt(file_, pos)) {
            packedSize += c->length;
            pos += 12 + c->length;
        }
        HugeBuffer packed(packedSize);
        std::size_t at = 0;
        for (std::size_t p = next_; p < pos;) {
            const std::uint32_t length = Be32(file_.data() + p);
            if (packed.size() >= at + length)
                std::memcpy(packed.data() + at, file_.data() + p + 8, length);
            at += length;
            p += 12 + length;
        }
        whole_ = std::make_unique<HugeBuffer>(size);
        std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(libdeflate_alloc_decompressor());
        std::size_t out = 0;
        if (!d || packed.size() != packedSize || whole_->size() != size ||
            libdeflate_zlib_decompress(d.get(), packed.data(), packedSize, whole_->data(), size, &out) !=
                LIBDEFLATE_SUCCESS) {
            whole_.reset();
            return false;
        }
        wholeSize_ = out; // a stream that ends early leaves rows missing
        wholeMode_ = true;
        ended_ = true;
        next_ = pos;
        return true;
    }

    bool start() { return started_ = inflateInit(&z_) == Z_OK; }

    // Fills out completely; false when the data ends or is damaged first.
    bool read(std::uint8_t* out, std::size_t length)
    {
        if (wholeMode_) {
            if (wholeSize_ - wholeAt_ < length)
                return false;
            std::memcpy(out, whole_->data() + wholeAt_, length);
            wholeAt_ += length;
            return true;
        }
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(length);
        while (z_.avail_out > 0) {
            if (z_.avail_in == 0 && !nextChunk())
                return false;
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                ended_ = true;
                return z_.avail_out == 0;
            }
            if (rc != Z_OK)
                return false;
        }
        return true;
    }

    // After the last row: the stream must end (its checksum checked); bytes past the picture are
    // ignored. Returns where the chunks after the data start.
    std::optional<std::size_t> finish()
    {
        std::uint8_t rest[256];
        while (!ended_) {
            z_.next_out = rest;
            z_.avail_out = sizeof rest;
            if (z_.avail_in == 0 && !nextChunk())
                return std::nullopt;
            const int rc = inflate(&z_, Z_NO_FLUSH);
            ended_ = rc == Z_STREAM_END;
            if (rc != Z_OK && rc != Z_BUF_ERROR && !ended_)
                return std::nullopt;
        }
        // Skip what is left of the data chunks.
        while (const auto c = ChunkAt(file_, next_)) {
            if (!c->is("IDAT"))
                return next_;
            next_ += 12 + c->length;
        }
        return std::nullopt;
    }

private:
    bool nextChunk()
    {
        const auto c = ChunkAt(file_, next_);
        if (!c || !c->is("IDAT") || !c->sound)
            return false;
        next_ += 12 + c->length;
        z_.next_in = const_cast<Bytef*>(c->body.data());
        z_.avail_in = c->length;
        return true;
    }

    Bytes file_;
    std::size_t next_;
    z_stream z_{};
    bool started_ = false;
    bool ended_ = false;
    bool wholeMode_ = false;
    std::unique_ptr<HugeBuffer> whole_;
    std::size_t wholeSize_ = 0, wholeAt_ = 0;
};

std::uint8_t PaethFrom(int a, int b, int c)
{
    // The predictor of the nearest of a (left), b (above) and c (upper left) to a + b - c, in
    // that order on ties; branch-free so that the samples of a dot run side by side.
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int ab = pa <= pb ? a : b;
    const int pab = std::min(pa, pb);
    return static_cast<std::uint8_t>(pab <= pc ? ab : c);
}

// Room past the end of each row buffer for whole-word loads.
constexpr std::size_t kRowSlack = 4;

#if defined(__SSE2__)
// Paeth for dots of three or four bytes with the samples of a dot side by side in 16-bit lanes:
// the left dot stays in a register instead of going through memory byte by byte. Dots are loaded
// four bytes at a time (the rows have room past their end); the fourth lane of a three-byte dot
// is never stored.
__m128i LoadDot(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_setzero_si128());
}

__m128i Abs16(__m128i x)
{
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

__m128i Pick(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

template <std::size_t Step> void PaethDots(std::uint8_t* row, const std::uint8_t* above, std::size_t length)
{
    const __m128i lowByte = _mm_set1_epi16(0xFF);
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (std::size_t i = 0; i + Step <= length; i += Step) {
        const __m128i b = LoadDot(above + i);
        const __m128i pa = Abs16(_mm_sub_epi16(b, c)), pb = Abs16(_mm_sub_epi16(a, c));
        const __m128i pc = Abs16(_mm_add_epi16(_mm_sub_epi16(b, c), _mm_sub_epi16(a, c)));
        const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i nearest = Pick(_mm_cmpeq_epi16(pa, least), a, Pick(_mm_cmpeq_epi16(pb, least), b, c));
        a = _mm_and_si128(_mm_add_epi16(LoadDot(row + i), nearest), lowByte);
        const auto packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(a, a)));
        std::memcpy(row + i, &packed, Step);
        c = b;
    }
}
#endif

// Undoes the row's filter in place; `above` is the unfiltered row before it (zeros for the first).
// Both rows have kRowSlack bytes of room past `length`.
bool Unfilter(int filter, std::uint8_t* row, const std::uint8_t* above, std::size_t length, std::size_t step)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (std::size_t i = step; i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - step]);
        return true;
    case 2:
        for (std::size_t i = 0; i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < step && i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + (above[i] >> 1));
        for (std::size_t i = step; i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - step] + above[i]) >> 1));
        return true;
    case 4:
#if defined(__SSE2__)
        if (step == 3 || step == 4) {
            (step == 3 ? PaethDots<3> : PaethDots<4>)(row, above, length);
            return true;
        }
#endif
        for (std::size_t i = 0; i < step && i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
        for (std::size_t i = step; i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + PaethFrom(row[i - step], above[i], above[i - step]));
        return true;
    default:
        return false;
    }
}

// 16-bit samples rounded to 8 bits: the nearest of v / 257, as libpng's scaling rounds.
std::uint8_t Round16(std::uint8_t high, std::uint8_t low)
{
    return static_cast<std::uint8_t>(high + (((low - high + 128) * 65535) >> 24));
}

// Turns unfiltered rows into dots for the sink.
class DotConverter {
public:
    explicit DotConverter(const Chunks& c) : c_(c)
    {
        const Header& h = c.header;
        format_ = h.colour == kGrey        ? (c.transparency ? DotFormat::GreyAlpha : DotFormat::Grey)
                  : h.colour == kRgb       ? (c.transparency ? DotFormat::Rgba : DotFormat::Rgb)
                  : h.colour == kGreyAlpha ? DotFormat::GreyAlpha
                                           : DotFormat::Rgba;
    }

    DotFormat format() const { return format_; }

    // The `count` dots of a raw row into out, BytesPerDot(format()) bytes each.
    void convert(const std::uint8_t* raw, std::uint32_t count, std::uint8_t* out) const
    {
        const Header& h = c_.header;
        if (h.depth == 8 && !c_.transparency && h.colour != kPalette) {
            std::memcpy(out, raw, static_cast<std::size_t>(count) * h.channels());
            return;
        }
        const std::size_t size = BytesPerDot(format_);
        for (std::uint32_t x = 0; x < count; ++x, out += size)
            dot(raw, x, out);
    }

private:
    // Sample s of dot x at its own depth, and the same at 8 bits.
    unsigned sample(const std::uint8_t* raw, std::uint32_t x, int s) const
    {
        const Header& h = c_.header;
        const std::size_t index = static_cast<std::size_t>(x) * h.channels() + s;
        if (h.depth == 16)
            return static_cast<unsigned>(raw[2 * index] << 8 | raw[2 * index + 1]);
        if (h.depth == 8)
            return raw[index];
        const std::size_t bit = index * h.depth;
        return (raw[bit / 8] >> (8 - h.depth - bit % 8)) & ((1u << h.depth) - 1);
    }
    std::uint8_t eight(const std::uint8_t* raw, std::uint32_t x, int s) const
    {
        const Header& h = c_.header;
        if (h.depth == 16) {
            const std::size_t index = (static_cast<std::size_t>(x) * h.channels() + s) * 2;
            return Round16(raw[index], raw[index + 1]);
        }
        const unsigned v = sample(raw, x, s);
        return static_cast<std::uint8_t>(h.depth == 8 ? v : v * 255 / ((1u << h.depth) - 1));
    }

    void dot(const std::uint8_t* raw, std::uint32_t x, std::uint8_t* out) const
    {
        const Header& h = c_.header;
        switch (h.colour) {
        case kPalette:
            std::memcpy(out, c_.palette.data() + sample(raw, x, 0) * 4, 4);
            return;
        case kGrey:
            out[0] = eight(raw, x, 0);
            if (c_.transparency)
                out[1] = sample(raw, x, 0) == c_.key[0] ? 0 : 0xFF;
            return;
        case kRgb: {
            bool keyed = c_.transparency;
            for (int s = 0; s < 3; ++s) {
                out[s] = eight(raw, x, s);
                keyed = keyed && sample(raw, x, s) == c_.key[s];
            }
            if (c_.transparency)
                out[3] = keyed ? 0 : 0xFF;
            return;
        }
        default:
            for (int s = 0; s < h.channels(); ++s)
                out[s] = eight(raw, x, s);
            return;
        }
    }

    const Chunks& c_;
    DotFormat format_;
};

// The seven Adam7 passes: first column and row, and the steps between them.
struct Pass {
    std::uint32_t x0, y0, dx, dy;
};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 0, 1, 1};

bool DecodeRows(const Chunks& chunks, PictureData& data, RowSink& sink)
{
    const Header& h = chunks.header;
    const DotConverter converter(chunks);
    const std::size_t dotBytes = BytesPerDot(converter.format());
    std::vector<std::uint8_t> raw(h.rowBytes(h.width) + 1 + kRowSlack), above(raw.size()), dots(h.width * dotBytes),
        spread(h.interlaced ? dots.size() : 0);
    for (const Pass& pass : h.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWhole, 1)) {
        if (pass.x0 >= h.width || pass.y0 >= h.height)
            continue;
        const std::uint32_t columns = (h.width - pass.x0 + pass.dx - 1) / pass.dx;
        const std::size_t length = h.rowBytes(columns);
        std::fill(above.begin(), above.end(), 0);
        for (std::uint32_t y = pass.y0; y < h.height; y += pass.dy) {
            if (!data.read(raw.data(), length + 1) ||
                !Unfilter(raw[0], raw.data() + 1, above.data(), length, h.filterStep()))
                return false;
            std::copy_n(raw.begin() + 1, length, above.begin());
            if (!sink.wants(static_cast<int>(y)))
                continue;
            converter.convert(raw.data() + 1, columns, dots.data());
            if (!h.interlaced) {
                sink.put(static_cast<int>(y), dots.data(), converter.format());
                continue;
            }
            for (std::uint32_t k = 0; k < columns; ++k)
                std::memcpy(spread.data() + (pass.x0 + k * pass.dx) * dotBytes, dots.data() + k * dotBytes, dotBytes);
            sink.put(static_cast<int>(y), spread.data(), converter.format(), static_cast<int>(pass.x0),
                     static_cast<int>(pass.dx));
        }
    }
    return true;
}

// Bytes of the filtered picture data: every row of every pass with its filter byte.
std::size_t PictureDataSize(const Header& h)
{
    std::size_t size = 0;
    for (const Pass& pass : h.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWhole, 1)) {
        if (pass.x0 >= h.width || pass.y0 >= h.height)
            continue;
        const std::uint64_t rows = (h.height - pass.y0 + pass.dy - 1) / pass.dy;
        const std::uint64_t columns = (h.width - pass.x0 + pass.dx - 1) / pass.dx;
        size += static_cast<std::size_t>(rows * (h.rowBytes(static_cast<std::uint32_t>(columns)) + 1));
    }
    return size;
}

// The chunks after the picture must reach a sound end mark.
bool EndsWell(Bytes file, std::size_t pos)
{
    for (;;) {
        const auto c = ChunkAt(file, pos);
        if (!c || (c->critical() && !c->sound))
            return false;
        if (c->is("IEND"))
            return true;
        pos += 12 + c->length;
    }
}

} // namespace

bool DecodePng(Bytes file, RowSink& sink)
{
    const auto chunks = ReadChunks(file);
    if (!chunks || !BeginPicture(sink, chunks->header.width, chunks->header.height))
        return false;
    PictureData data(file, chunks->dataAt);
    const std::size_t size = PictureDataSize(chunks->header);
    const bool whole = size <= kWholeInflate && data.inflateWhole(size);
    if ((!whole && !data.start()) || !DecodeRows(*chunks, data, sink))
        return false;
    const auto after = data.finish();
    return after && EndsWell(file, *after);
}

} // namespace quorlin::imaging
