// JPEG 2000 through OpenJPEG: JP2 files and bare code streams with one to four components
// (grey, grey and alpha, RGB, RGBA) of any precision.
#include "imaging/Decoders.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <openjpeg.h>

namespace quorlin::imaging {

namespace {

struct MemorySource {
    Bytes data;
    std::size_t pos = 0;
};

OPJ_SIZE_T ReadProc(void* out, OPJ_SIZE_T length, void* user)
{
    auto* src = static_cast<MemorySource*>(user);
    if (src->pos >= src->data.size())
        return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(length, src->data.size() - src->pos);
    std::memcpy(out, src->data.data() + src->pos, n);
    src->pos += n;
    return n;
}

OPJ_OFF_T SkipProc(OPJ_OFF_T length, void* user)
{
    auto* src = static_cast<MemorySource*>(user);
    const auto room = static_cast<OPJ_OFF_T>(src->data.size() - src->pos);
    const OPJ_OFF_T n = std::clamp<OPJ_OFF_T>(length, -static_cast<OPJ_OFF_T>(src->pos), room);
    src->pos = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(src->pos) + n);
    return n;
}

OPJ_BOOL SeekProc(OPJ_OFF_T pos, void* user)
{
    auto* src = static_cast<MemorySource*>(user);
    if (pos < 0 || static_cast<std::uint64_t>(pos) > src->data.size())
        return OPJ_FALSE;
    src->pos = static_cast<std::size_t>(pos);
    return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

// The library decodes the whole picture at once, four bytes a sample, with its own working
// structures besides: pictures are held to this many samples (64 MB of them).
constexpr std::uint64_t kSampleBudget = std::uint64_t{1} << 24;

struct StreamCloser {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct CodecCloser {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct ImageCloser {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

std::unique_ptr<opj_stream_t, StreamCloser> OpenStream(MemorySource& src)
{
    std::unique_ptr<opj_stream_t, StreamCloser> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (stream) {
        opj_stream_set_user_data(stream.get(), &src, nullptr);
        opj_stream_set_user_data_length(stream.get(), src.data.size());
        opj_stream_set_read_function(stream.get(), ReadProc);
        opj_stream_set_skip_function(stream.get(), SkipProc);
        opj_stream_set_seek_function(stream.get(), SeekProc);
    }
    return stream;
}

// One component's sample for picture dot (x, y), scaled to 8 bits.
std::uint8_t Sample(const opj_image_comp_t& comp, std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h)
{
    const std::uint64_t cx = std::min<std::uint64_t>(x * comp.w / w, comp.w - 1);
    const std::uint64_t cy = std::min<std::uint64_t>(y * comp.h / h, comp.h - 1);
    std::int64_t v = comp.data[cy * comp.w + cx];
    if (comp.sgnd)
        v += std::int64_t{1} << (comp.prec - 1);
    const std::int64_t max = (std::int64_t{1} << comp.prec) - 1;
    v = std::clamp<std::int64_t>(v, 0, max);
    return static_cast<std::uint8_t>(comp.prec == 8 ? v : (v * 255 + max / 2) / max);
}

bool UsableComponents(const opj_image_t& image)
{
    if (image.numcomps < 1 || image.numcomps > 4)
        return false;
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.prec < 1 || comp.prec > 31)
            return false;
    }
    return true;
}

void PutRows(const opj_image_t& image, int width, int height, RowSink& sink)
{
    const OPJ_UINT32 n = image.numcomps;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        if (!sink.wants(y))
            continue;
        std::uint8_t* out = row.data();
        for (int x = 0; x < width; ++x, out += 4) {
            std::uint8_t s[4] = {0, 0, 0, 0xFF};
            for (OPJ_UINT32 c = 0; c < n; ++c)
                s[c] = Sample(image.comps[c], x, y, width, height);
            const bool grey = n <= 2;
            out[0] = s[0];
            out[1] = grey ? s[0] : s[1];
            out[2] = grey ? s[0] : s[2];
            out[3] = n == 2 ? s[1] : s[3];
        }
        sink.put(y, row.data(), DotFormat::Rgba);
    }
}

} // namespace

bool DecodeJpeg2000(Bytes file, RowSink& sink)
{
    const bool boxed = file.size() > 4 && file[0] == 0 && file[3] == 0x0C;
    MemorySource src{file};
    auto stream = OpenStream(src);
    std::unique_ptr<opj_codec_t, CodecCloser> codec(opj_create_decompress(boxed ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!stream || !codec)
        return false;
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    opj_image_t* raw = nullptr;
    // A code stream cut short is refused rather than shown as far as it goes.
    if (!opj_setup_decoder(codec.get(), &params) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE) ||
        !opj_read_header(stream.get(), codec.get(), &raw))
        return false;
    std::unique_ptr<opj_image_t, ImageCloser> image(raw);
    const std::int64_t width = static_cast<std::int64_t>(image->x1) - image->x0;
    const std::int64_t height = static_cast<std::int64_t>(image->y1) - image->y0;
    if (image->numcomps < 1 || image->numcomps > 4 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * image->numcomps > kSampleBudget ||
        !BeginPicture(sink, width, height))
        return false;
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()) ||
        !UsableComponents(*image))
        return false;
    PutRows(*image, static_cast<int>(width), static_cast<int>(height), sink);
    return true;
}

} // namespace quorlin::imaging
