// One decoder per format, each taking the whole file and returning nothing when it is damaged.
// Internal to the imaging library; callers use DecodeImage.
#pragma once

#include "imaging/Image.h"

namespace quorlin::imaging {

using Bytes = std::span<const std::uint8_t>;

// Our own decoders.
std::optional<Image> DecodeBmp(Bytes file);
// A device-independent bitmap as stored in an icon: header, palette, colour dots, then the
// one-bit transparency mask; the header's height counts both.
std::optional<Image> DecodeIconDib(Bytes dib);
std::optional<Image> DecodeIco(Bytes file);
std::optional<Image> DecodeTga(Bytes file);
std::optional<Image> DecodePcx(Bytes file);
std::optional<Image> DecodeWbmp(Bytes file);

// Decoders built on the system's codec libraries.
// Some of these libraries size their working buffers from fields of the file other than the
// picture size (embedded images, tiles, strips), so their allocations are held to this budget:
// room for the largest allowed picture at 16 bits a channel.
inline std::uint64_t LibraryMemoryBudget()
{
    return PixelLimit() * 8;
}
std::optional<Image> DecodeGif(Bytes file);
std::optional<Image> DecodeJpeg(Bytes file);
std::optional<Image> DecodePng(Bytes file);
std::optional<Image> DecodeTiff(Bytes file);
std::optional<Image> DecodeJpeg2000(Bytes file);
std::optional<Image> DecodeMng(Bytes file);

// Content checks for the formats without a magic number.
bool LooksLikeWbmp(Bytes file);
bool LooksLikeTga(Bytes file);

} // namespace quorlin::imaging
