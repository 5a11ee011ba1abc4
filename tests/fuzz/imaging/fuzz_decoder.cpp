// One of our own picture decoders (chosen at build time) on any bytes: it returns a picture whose
// buffer matches its size, or nothing; never a crash, never a buffer above the pixel limit.
#include "imaging/Decoders.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // 256 x 256 dots, the largest picture of the seeds (an icon entry): a size claim or a run of
    // repeated dots that fills the whole budget still costs a fraction of a millisecond.
    quorlin::imaging::SetPixelLimit(std::uint64_t{1} << 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto img = quorlin::imaging::DecodeWith(quorlin::imaging::QUORLIN_FUZZ_DECODER, {data, size});
    if (img && (img->width <= 0 || img->height <= 0 ||
                img->rgba.size() != static_cast<std::size_t>(img->width) * img->height * 4 ||
                static_cast<std::uint64_t>(img->width) * img->height > quorlin::imaging::PixelLimit()))
        std::abort();
    return 0;
}
