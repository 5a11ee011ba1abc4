// Icon and cursor files: a directory of pictures, each a bitmap with a mask or a PNG file. The
// largest picture is the one a printer logo wants.
#include "imaging/ByteReader.h"
#include "imaging/Decoders.h"

namespace quorlin::imaging {

bool DecodeIco(Bytes file, RowSink& sink)
{
    ByteReader r(file, 4);
    const int count = r.u16le();
    std::size_t bestOffset = 0, bestSize = 0;
    int bestArea = -1, bestDepth = -1;
    for (int i = 0; i < count; ++i) {
        const int w = r.u8(), h = r.u8();
        r.skip(4); // colour count, reserved, planes
        const int depth = r.u16le();
        const std::uint32_t size = r.u32le();
        const std::uint32_t offset = r.u32le();
        if (!r.ok())
            return false;
        // A stored 0 means 256 dots.
        const int area = (w == 0 ? 256 : w) * (h == 0 ? 256 : h);
        if (area > bestArea || (area == bestArea && depth > bestDepth)) {
            bestArea = area;
            bestDepth = depth;
            bestOffset = offset;
            bestSize = size;
        }
    }
    if (bestArea < 0 || bestOffset > file.size() || bestSize > file.size() - bestOffset)
        return false;
    const Bytes entry = file.subspan(bestOffset, bestSize);
    if (DetectFormat(entry) == ImageFormat::Png)
        return DecodePng(entry, sink);
    return DecodeIconDib(entry, sink);
}

} // namespace quorlin::imaging
