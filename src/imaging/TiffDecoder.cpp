// TIFF through libtiff's RGBA interface, which covers the usual photometric interpretations,
// compressions, strips and tiles. Only the first directory (page) is read.
#include "imaging/Decoders.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <tiffio.h>

namespace quorlin::imaging {

namespace {

static_assert(std::endian::native == std::endian::little, "the RGBA raster is read as R, G, B, A bytes");

struct MemorySource {
    Bytes data;
    toff_t pos = 0;
};

MemorySource& Source(thandle_t handle)
{
    return *static_cast<MemorySource*>(handle);
}

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t length)
{
    MemorySource& src = Source(handle);
    if (length < 0 || src.pos >= src.data.size())
        return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), src.data.size() - src.pos);
    std::memcpy(out, src.data.data() + src.pos, n);
    src.pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    MemorySource& src = Source(handle);
    const toff_t base = whence == SEEK_CUR ? src.pos : whence == SEEK_END ? src.data.size() : 0;
    src.pos = base + offset;
    return src.pos;
}

int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t handle)
{
    return Source(handle).data.size();
}

int MapProc(thandle_t handle, void** base, toff_t* size)
{
    // libtiff only reads through the mapping of a file opened for reading.
    *base = const_cast<std::uint8_t*>(Source(handle).data.data());
    *size = Source(handle).data.size();
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

struct OptionsFree {
    void operator()(TIFFOpenOptions* opts) const { TIFFOpenOptionsFree(opts); }
};

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

void SilenceLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// The RGBA interface hands out premultiplied alpha, which loses most of the colour of faint dots.
// Straight alpha is passed through untouched when the directory claims it is premultiplied
// already, so only files that really are premultiplied need dividing back.
bool PassStraightAlpha(TIFF* tif)
{
    std::uint16_t count = 0;
    std::uint16_t* types = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) || count == 0)
        return false;
    if (types[0] != EXTRASAMPLE_UNASSALPHA)
        return types[0] == EXTRASAMPLE_ASSOCALPHA;
    std::vector<std::uint16_t> claimed(types, types + count);
    claimed[0] = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, count, claimed.data());
    return false;
}

void Unpremultiply(std::uint8_t* rgba, std::size_t dots)
{
    for (std::size_t i = 0; i < dots * 4; i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 0xFF)
            continue;
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (rgba[i + c] * 255u + a / 2) / a));
    }
}

// The flips that turn the file's row and column order into rows from the top, left to right, as
// libtiff's own top-left reading does (the transposing orientations are read as their untransposed
// pairs).
struct Flips {
    bool vertical = false, horizontal = false;
};

Flips FlipsOf(std::uint16_t orientation)
{
    switch (orientation) {
    case ORIENTATION_TOPRIGHT:
    case ORIENTATION_RIGHTTOP:
        return {false, true};
    case ORIENTATION_BOTRIGHT:
    case ORIENTATION_RIGHTBOT:
        return {true, true};
    case ORIENTATION_BOTLEFT:
    case ORIENTATION_LEFTBOT:
        return {true, false};
    default:
        return {};
    }
}

struct RgbaImageEnd {
    void operator()(TIFFRGBAImage* img) const { TIFFRGBAImageEnd(img); }
};

constexpr std::uint64_t kPieceBudget = std::uint64_t{128} << 20;

// The rows read at a time: a strip or a row of tiles, so each is decoded once, but no more than
// this many bytes of dots unless a single row needs more. Taller strips are read in parts.
constexpr std::size_t kBandBytes = std::size_t{16} << 20;

std::uint32_t BandRows(TIFF* tif, std::uint32_t width, std::uint32_t height)
{
    std::uint32_t natural = height;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &natural);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &natural);
    const std::size_t fit = std::max<std::size_t>(1, kBandBytes / (static_cast<std::size_t>(width) * 4));
    return static_cast<std::uint32_t>(std::clamp<std::size_t>(natural, 1, std::min<std::size_t>(fit, height)));
}

// Reads the directory's dots band by band in the file's own order and hands each row on the right
// way round.
bool ReadBands(TIFF* tif, std::uint32_t width, std::uint32_t height, bool premultiplied, RowSink& sink)
{
    char message[1024];
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageBegin(&img, tif, 1, message))
        return false;
    std::unique_ptr<TIFFRGBAImage, RgbaImageEnd> end(&img);
    const Flips flips = FlipsOf(img.orientation);
    img.req_orientation = img.orientation; // no flipping by the library inside a band
    const std::uint32_t band = BandRows(tif, width, height);
    const auto raster = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(width) * band);
    auto* dots = reinterpret_cast<std::uint8_t*>(raster.get());
    for (std::uint32_t top = 0; top < height; top += band) {
        const std::uint32_t rows = std::min(band, height - top);
        img.row_offset = static_cast<int>(top);
        if (!TIFFRGBAImageGet(&img, raster.get(), width, rows))
            return false;
        for (std::uint32_t r = 0; r < rows; ++r) {
            const int y = static_cast<int>(flips.vertical ? height - 1 - (top + r) : top + r);
            if (!sink.wants(y))
                continue;
            std::uint8_t* row = dots + static_cast<std::size_t>(r) * width * 4;
            if (flips.horizontal)
                for (std::uint32_t x = 0; x < width / 2; ++x)
                    std::swap_ranges(row + x * 4, row + x * 4 + 4, row + (width - 1 - x) * 4);
            if (premultiplied)
                Unpremultiply(row, width);
            sink.put(y, row, DotFormat::Rgba);
        }
    }
    return true;
}

} // namespace

bool DecodeTiff(Bytes file, RowSink& sink)
{
    SilenceLibrary();
    MemorySource src{file};
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        return false;
    // Strip and tile buffers are sized (and cleared) whole from their own tags, which a damaged
    // file can make huge: a picture stored in larger pieces than this is refused.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kPieceBudget));
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("picture", "r", &src, ReadProc, WriteProc, SeekProc,
                                                            CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
    if (!tif)
        return false;
    std::uint32_t width = 0, height = 0;
    char message[1024];
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) || !TIFFRGBAImageOK(tif.get(), message) ||
        !BeginPicture(sink, width, height))
        return false;
    const bool premultiplied = PassStraightAlpha(tif.get());
    return ReadBands(tif.get(), width, height, premultiplied, sink);
}

} // namespace quorlin::imaging
