// MonoBitmap::load on any file: -1, 0 or a packed buffer of exactly W8 x H8 / 8 bytes in both
// layouts, with or without scaling.
#include "imaging/MonoBitmap.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input as a file in memory: a file on disk that is cut and written again for every input
// costs a block write on each close, more than decoding it three times.
int InputFd()
{
    static const int fd = ::memfd_create("quorlin-fuzz-monobitmap", MFD_CLOEXEC);
    return fd;
}

const std::string& InputPath()
{
    static const std::string path = "/proc/self/fd/" + std::to_string(InputFd());
    return path;
}

void Check(std::int32_t result, const quorlin::MonoBitmap& bitmap, int maxWidth)
{
    if (result <= 0) {
        if (result < -1 || !bitmap.data.empty() || bitmap.size != 0)
            std::abort();
        return;
    }
    const std::int64_t w8 = (bitmap.width + 7) / 8 * 8, h8 = (bitmap.height + 7) / 8 * 8;
    // Only a picture whose scaled height would be 0 stays wider than maxWidth.
    const bool tooWide = maxWidth > 0 && bitmap.width > maxWidth &&
                         static_cast<std::int64_t>(bitmap.height) * maxWidth / bitmap.width != 0;
    if (result != bitmap.size || static_cast<std::int64_t>(bitmap.data.size()) != w8 * h8 / 8 || tooWide)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every input is decoded and reduced three times; a limit of 256 x 256 dots keeps a hostile
    // size claim or a long run of repeated dots cheap while still scaling real pictures.
    quorlin::imaging::SetPixelLimit(std::uint64_t{1} << 16);
    if (InputFd() < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (::ftruncate(InputFd(), 0) != 0 || ::pwrite(InputFd(), data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    for (const auto& [layout, maxWidth] :
         {std::pair{quorlin::MonoBitmap::Layout::Column, 576}, std::pair{quorlin::MonoBitmap::Layout::Row, 0},
          std::pair{quorlin::MonoBitmap::Layout::Column, 7}}) {
        quorlin::MonoBitmap bitmap;
        Check(bitmap.load(InputPath(), layout, maxWidth), bitmap, maxWidth);
    }
    return 0;
}
