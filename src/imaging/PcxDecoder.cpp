// ZSoft PCX: 1, 2, 4 and 8 bits a dot in one plane, 1 bit in up to four planes (EGA colours),
// and 8 bits in three or four planes (true colour, with alpha).
#include "imaging/ByteReader.h"
#include "imaging/Decoders.h"

#include <algorithm>
#include <array>

namespace quorlin::imaging {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

struct PcxHeader {
    int encoding = 0, bpp = 0, planes = 0;
    std::int64_t width = 0, height = 0;
    std::size_t bytesPerLine = 0;
};

std::optional<PcxHeader> ReadHeader(Bytes file)
{
    ByteReader r(file, 2);
    PcxHeader h;
    h.encoding = r.u8();
    h.bpp = r.u8();
    const int xmin = r.u16le(), ymin = r.u16le(), xmax = r.u16le(), ymax = r.u16le();
    r.seek(65);
    h.planes = r.u8();
    h.bytesPerLine = r.u16le();
    if (!r.ok() || xmax < xmin || ymax < ymin)
        return std::nullopt;
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    const bool indexed = (h.planes == 1 && (h.bpp == 1 || h.bpp == 2 || h.bpp == 4 || h.bpp == 8)) ||
                         (h.bpp == 1 && h.planes <= 4 && h.planes >= 1);
    const bool direct = h.bpp == 8 && (h.planes == 3 || h.planes == 4);
    // Lines are padded to an even length at most; a far longer line only inflates memory use.
    const auto needed = static_cast<std::size_t>((h.width * h.bpp + 7) / 8);
    if (!(indexed || direct) || h.bytesPerLine < needed || h.bytesPerLine > needed + 8)
        return std::nullopt;
    return h;
}

// Expands the run-length stream one scan line (all planes) at a time. Runs may carry on from one
// line into the next, as some writers do; a run past the last line, or a stream that ends early,
// leaves the file undecodable, which shows as soon as the line it ends in is asked for.
class ScanLines {
public:
    ScanLines(const PcxHeader& h, Bytes file)
        : h_(h), reader_(file, 128), line_(h.bytesPerLine * h.planes),
          left_(line_.size() * static_cast<std::size_t>(h.height))
    {
    }

    // The next line; null when the stream cannot fill it.
    const std::uint8_t* next()
    {
        for (std::size_t at = 0; at < line_.size();) {
            if (run_ == 0 && !startRun())
                return nullptr;
            const std::size_t n = std::min(run_, line_.size() - at);
            std::fill_n(line_.begin() + static_cast<std::ptrdiff_t>(at), n, value_);
            at += n;
            run_ -= n;
        }
        return line_.data();
    }

private:
    bool startRun()
    {
        value_ = reader_.u8();
        run_ = 1;
        if (h_.encoding != 0 && (value_ & 0xC0) == 0xC0) {
            run_ = value_ & 0x3F;
            value_ = reader_.u8();
        }
        if (!reader_.ok() || run_ > left_)
            return false;
        left_ -= run_;
        return true;
    }

    const PcxHeader& h_;
    ByteReader reader_;
    std::vector<std::uint8_t> line_;
    std::size_t left_; // bytes of the whole picture not yet covered by a run
    std::size_t run_ = 0;
    std::uint8_t value_ = 0;
};

std::vector<Rgb> Palette(const PcxHeader& h, Bytes file)
{
    std::vector<Rgb> palette;
    const int colours = 1 << (h.bpp * h.planes);
    if (h.bpp == 8) {
        // The 256-colour palette trails the file behind a 0x0C marker; without it, grey levels.
        const bool present = file.size() >= 128 + 769 && file[file.size() - 769] == 0x0C;
        const std::uint8_t* p = present ? file.data() + file.size() - 768 : nullptr;
        for (int i = 0; i < 256; ++i, p = p ? p + 3 : p) {
            const auto v = static_cast<std::uint8_t>(i);
            palette.push_back(p ? Rgb{p[0], p[1], p[2]} : Rgb{v, v, v});
        }
    } else if (colours == 2) {
        palette = {{0, 0, 0}, {255, 255, 255}};
    } else {
        for (int i = 0; i < colours; ++i)
            palette.push_back({file[16 + i * 3], file[17 + i * 3], file[18 + i * 3]});
    }
    return palette;
}

unsigned IndexAt(const PcxHeader& h, const std::uint8_t* line, std::int64_t x)
{
    if (h.planes == 1) {
        const int perByte = 8 / h.bpp;
        const int shift = 8 - h.bpp * (static_cast<int>(x % perByte) + 1);
        return (line[x / perByte] >> shift) & ((1u << h.bpp) - 1);
    }
    unsigned index = 0;
    for (int p = 0; p < h.planes; ++p)
        index |= ((line[p * h.bytesPerLine + x / 8] >> (7 - x % 8)) & 1u) << p;
    return index;
}

} // namespace

bool DecodePcx(Bytes file, RowSink& sink)
{
    if (file.size() < 128 || file[0] != 0x0A)
        return false;
    const auto h = ReadHeader(file);
    if (!h || !BeginPicture(sink, h->width, h->height))
        return false;
    const bool direct = h->bpp == 8 && h->planes >= 3;
    const auto palette = direct ? std::vector<Rgb>{} : Palette(*h, file);
    ScanLines lines(*h, file);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(h->width) * 4, 0xFF);
    for (int y = 0; y < h->height; ++y) {
        const std::uint8_t* line = lines.next();
        if (!line)
            return false;
        if (!sink.wants(y))
            continue;
        std::uint8_t* out = row.data();
        for (std::int64_t x = 0; x < h->width; ++x, out += 4) {
            if (direct) {
                for (int p = 0; p < h->planes; ++p)
                    out[p] = line[p * h->bytesPerLine + x];
            } else {
                const Rgb& c = palette[IndexAt(*h, line, x)];
                std::copy(c.begin(), c.end(), out);
            }
        }
        sink.put(y, row.data(), DotFormat::Rgba);
    }
    return true;
}

} // namespace quorlin::imaging
