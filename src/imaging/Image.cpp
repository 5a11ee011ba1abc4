#include "imaging/Image.h"

#include "imaging/CodecLibrary.h"
#include "imaging/Decoders.h"
#include "link/UniqueFd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin::imaging {

namespace {

std::atomic<std::uint64_t> g_pixelLimit{kDefaultPixelLimit};

bool StartsWith(Bytes bytes, std::initializer_list<std::uint8_t> magic)
{
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

bool LooksLikeIco(Bytes b)
{
    return b.size() >= 22 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0 && (b[4] | b[5]) != 0;
}

bool LooksLikePcx(Bytes b)
{
    return b.size() >= 128 && b[0] == 0x0A && b[1] <= 5 && b[2] <= 1 &&
           (b[3] == 1 || b[3] == 2 || b[3] == 4 || b[3] == 8);
}

// The formats with a signature come first; WBMP and TGA have none and are recognised by a header
// that fits the file, so they are tried last.
struct Signature {
    ImageFormat format;
    bool (*matches)(Bytes);
};

constexpr Signature kSignatures[] = {
    {ImageFormat::Png,
     [](Bytes b) {
         return StartsWith(b, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
     }},
    {ImageFormat::Jpeg,
     [](Bytes b) {
         return StartsWith(b, {0xFF, 0xD8, 0xFF});
     }},
    {ImageFormat::Gif,
     [](Bytes b) {
         return StartsWith(b, {'G', 'I', 'F', '8'});
     }},
    {ImageFormat::Bmp,
     [](Bytes b) {
         return StartsWith(b, {'B', 'M'});
     }},
    {ImageFormat::Tiff,
     [](Bytes b) {
         return StartsWith(b, {'I', 'I', 42, 0}) || StartsWith(b, {'M', 'M', 0, 42});
     }},
    {ImageFormat::Jpeg2000,
     [](Bytes b) {
         return StartsWith(b, {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}) ||
                StartsWith(b, {0xFF, 0x4F, 0xFF, 0x51});
     }},
    {ImageFormat::Mng,
     [](Bytes b) {
         return StartsWith(b, {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) ||
                StartsWith(b, {0x8B, 'J', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
     }},
    {ImageFormat::Ico, LooksLikeIco},
    {ImageFormat::Pcx, LooksLikePcx},
    {ImageFormat::Wbmp, LooksLikeWbmp},
    {ImageFormat::Tga, LooksLikeTga},
};

// Collects the whole picture as straight RGBA.
class ImageSink : public RowSink {
public:
    Image image;

    bool begin(int width, int height) override { return image.allocate(width, height); }
    bool wants(int) const override { return true; }
    void put(int y, const std::uint8_t* dots, DotFormat format, int first, int step) override
    {
        std::uint8_t* out = image.row(y);
        const std::size_t size = BytesPerDot(format);
        for (int x = first; x < image.width; x += step)
            ToRgba(dots + x * size, format, out + x * 4);
    }

private:
    static void ToRgba(const std::uint8_t* dot, DotFormat format, std::uint8_t* out)
    {
        switch (format) {
        case DotFormat::Grey:
            out[0] = out[1] = out[2] = dot[0];
            out[3] = 0xFF;
            return;
        case DotFormat::GreyAlpha:
            out[0] = out[1] = out[2] = dot[0];
            out[3] = dot[1];
            return;
        case DotFormat::Rgb:
            std::copy_n(dot, 3, out);
            out[3] = 0xFF;
            return;
        case DotFormat::Rgba:
            std::copy_n(dot, 4, out);
            return;
        }
    }
};

} // namespace

bool Image::allocate(std::int64_t w, std::int64_t h)
{
    if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return false;
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > PixelLimit())
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    static constexpr std::uint8_t kOpaqueBlack[4] = {0, 0, 0, 0xFF};
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        std::memcpy(rgba.data() + i, kOpaqueBlack, 4);
    return true;
}

std::uint64_t PixelLimit()
{
    return g_pixelLimit.load(std::memory_order_relaxed);
}

void SetPixelLimit(std::uint64_t dots)
{
    g_pixelLimit.store(dots, std::memory_order_relaxed);
}

ImageFormat DetectFormat(std::span<const std::uint8_t> bytes)
{
    for (const auto& sig : kSignatures)
        if (sig.matches(bytes))
            return sig.format;
    return ImageFormat::Unknown;
}

const char* FormatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Bmp:
        return "BMP";
    case ImageFormat::Ico:
        return "ICO";
    case ImageFormat::Tga:
        return "TGA";
    case ImageFormat::Pcx:
        return "PCX";
    case ImageFormat::Wbmp:
        return "WBMP";
    case ImageFormat::Gif:
        return "GIF";
    case ImageFormat::Jpeg:
        return "JPEG";
    case ImageFormat::Png:
        return "PNG";
    case ImageFormat::Tiff:
        return "TIFF";
    case ImageFormat::Jpeg2000:
        return "JPEG 2000";
    case ImageFormat::Mng:
        return "MNG";
    case ImageFormat::Unknown:
        break;
    }
    return "unknown";
}

bool DecodeRows(std::span<const std::uint8_t> bytes, RowSink& sink)
{
    static constexpr std::pair<ImageFormat, RowDecoder> kDecoders[] = {
        {ImageFormat::Bmp, DecodeBmp}, {ImageFormat::Ico, DecodeIco},   {ImageFormat::Tga, DecodeTga},
        {ImageFormat::Pcx, DecodePcx}, {ImageFormat::Wbmp, DecodeWbmp}, {ImageFormat::Png, DecodePng},
    };
    const ImageFormat format = DetectFormat(bytes);
    if (format == ImageFormat::Unknown)
        return false;
    for (const auto& [f, decode] : kDecoders)
        if (f == format)
            return decode(bytes, sink);
    return DecodeWithCodecLibrary(format, bytes, sink);
}

std::optional<Image> DecodeWith(RowDecoder decoder, Bytes file)
{
    ImageSink sink;
    if (!decoder(file, sink))
        return std::nullopt;
    return std::move(sink.image);
}

std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes)
{
    ImageSink sink;
    if (!DecodeRows(bytes, sink))
        return std::nullopt;
    return std::move(sink.image);
}

bool BeginPicture(RowSink& sink, std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > PixelLimit())
        return false;
    return sink.begin(static_cast<int>(width), static_cast<int>(height));
}

std::optional<FileBytes> ReadFileBytes(const std::string& path)
{
    const link::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes)
        return std::nullopt;
    FileBytes file;
    const auto capacity = static_cast<std::size_t>(st.st_size);
    file.data_ = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(capacity, 1));
    // A file that shrinks meanwhile gives what it still has; one that grows, its first bytes.
    while (file.size_ < capacity) {
        const ssize_t n = ::read(fd.get(), file.data_.get() + file.size_, capacity - file.size_);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        file.size_ += static_cast<std::size_t>(n);
    }
    return file;
}

std::optional<Image> DecodeImageFile(const std::string& path)
{
    const auto bytes = ReadFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return DecodeImage(*bytes);
}

} // namespace quorlin::imaging
