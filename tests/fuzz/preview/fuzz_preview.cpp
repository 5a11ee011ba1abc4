// Random jobs through the preview: the command list in words, the summary and the stacked picture.
// Nothing may crash, the picture keeps the paper's width and stays within its limit, and the list
// accounts for every command.
#include "preview/PreviewPicture.h"
#include "preview/Previewer.h"

#include <cstdint>
#include <cstdlib>

using namespace quorlin::preview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Limits limits;
    limits.chunk = 1 + data[0] % 64;
    // Small limits, so that they are met often and each input costs little: a picture of 2 cm, a
    // receipt and a page of 8 mm, twenty lines of the list.
    limits.pictureDots = 160;
    limits.paper = {64, 64};
    limits.listed = 20;
    const Setup setup{data[0] & 0x80 ? kPaper58Dots : kPaper80Dots, (data[0] >> 4) % 5};
    const JobPreview p = PreviewBytes({data + 1, size - 1}, setup, limits);
    std::uint64_t listed = p.unlistedCommands;
    for (const CommandLine& line : p.commands) {
        listed += line.count;
        if (line.Text().empty())
            std::abort();
    }
    if (listed > p.commandCount || p.bytes != size - 1 || p.renderedBytes > p.bytes)
        std::abort();
    (void)Summary(p);
    const auto picture = StackSlips(p);
    if (picture.width != setup.paperDots || picture.height > limits.pictureDots + 50 * kCutBandDots)
        std::abort();
    return 0;
}
