// TIFF through libtiff's RGBA interface, which covers the usual photometric interpretations,
// compressions, strips and tiles. Only the first directory (page) is read.
#include "imaging/Decoders.h"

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

void Unpremultiply(Image& img)
{
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        const unsigned a = img.rgba[i + 3];
        if (a == 0xFF)
            continue;
        for (int c = 0; c < 3; ++c)
            img.rgba[i + c] =
                a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (img.rgba[i + c] * 255u + a / 2) / a));
    }
}

} // namespace

std::optional<Image> DecodeTiff(Bytes file)
{
    SilenceLibrary();
    MemorySource src{file};
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        return std::nullopt;
    // Strip and tile buffers are sized from their own tags, which a damaged file can make huge.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(LibraryMemoryBudget()));
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("picture", "r", &src, ReadProc, WriteProc, SeekProc,
                                                            CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
    if (!tif)
        return std::nullopt;
    std::uint32_t width = 0, height = 0;
    char message[1024];
    Image img;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) || !TIFFRGBAImageOK(tif.get(), message) ||
        !img.allocate(width, height))
        return std::nullopt;
    const bool premultiplied = PassStraightAlpha(tif.get());
    auto* raster = reinterpret_cast<std::uint32_t*>(img.rgba.data());
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster, ORIENTATION_TOPLEFT, 0))
        return std::nullopt;
    if (premultiplied)
        Unpremultiply(img);
    return img;
}

} // namespace quorlin::imaging
