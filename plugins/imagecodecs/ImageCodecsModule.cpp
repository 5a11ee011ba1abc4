// The decoders on the system's codec libraries behind a C entry, so that the programs load those
// libraries only when a picture in one of their formats is decoded.
#include "imaging/CodecLibrary.h"
#include "imaging/Decoders.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int QuorlinDecodeWithCodec(int format, const std::uint8_t* data,
                                                                             std::size_t size,
                                                                             quorlin::imaging::RowSink* sink,
                                                                             std::uint64_t pixelLimit)
{
    using namespace quorlin::imaging;
    static_assert(std::is_same_v<decltype(&QuorlinDecodeWithCodec), DecodeWithCodecFn>);
    // This library has its own copy of the imaging layer's limit: the program's holds.
    SetPixelLimit(pixelLimit);
    const Bytes file(data, size);
    switch (static_cast<ImageFormat>(format)) {
    case ImageFormat::Gif:
        return DecodeGif(file, *sink);
    case ImageFormat::Jpeg:
        return DecodeJpeg(file, *sink);
    case ImageFormat::Tiff:
        return DecodeTiff(file, *sink);
    case ImageFormat::Jpeg2000:
        return DecodeJpeg2000(file, *sink);
    case ImageFormat::Mng:
        return DecodeMng(file, *sink);
    default:
        return 0;
    }
}
