// One decoder per format, each taking the whole file and handing its rows to a sink; false when the
// file is damaged or ends early, or the sink refused the picture. Internal to the imaging library;
// callers use DecodeRows or DecodeImage.
#pragma once

#include "imaging/Image.h"

namespace quorlin::imaging {

using Bytes = std::span<const std::uint8_t>;

// Our own decoders.
bool DecodeBmp(Bytes file, RowSink& sink);
// A device-independent bitmap as stored in an icon: header, palette, colour dots, then the
// one-bit transparency mask; the header's height counts both.
bool DecodeIconDib(Bytes dib, RowSink& sink);
bool DecodeIco(Bytes file, RowSink& sink);
bool DecodeTga(Bytes file, RowSink& sink);
bool DecodePcx(Bytes file, RowSink& sink);
bool DecodeWbmp(Bytes file, RowSink& sink);

// Decoders built on the system's codec libraries. PNG is ours apart from the inflate; the others
// are in quorlin_imaging_codecs, which programs reach through the imagecodecs plug-in
// (CodecLibrary.h) and tests and fuzz targets link directly.
// Some of these libraries size their working buffers from fields of the file other than the
// picture size (embedded images, tiles, strips), so their allocations are held to this budget:
// room for the largest allowed picture at 16 bits a channel.
inline std::uint64_t LibraryMemoryBudget()
{
    return PixelLimit() * 8;
}
bool DecodeGif(Bytes file, RowSink& sink);
bool DecodeJpeg(Bytes file, RowSink& sink);
bool DecodePng(Bytes file, RowSink& sink);
bool DecodeTiff(Bytes file, RowSink& sink);
bool DecodeJpeg2000(Bytes file, RowSink& sink);
bool DecodeMng(Bytes file, RowSink& sink);

using RowDecoder = bool (*)(Bytes, RowSink&);
// The whole picture from one decoder (tests and fuzz targets of a single format).
std::optional<Image> DecodeWith(RowDecoder decoder, Bytes file);

// Tells the sink the picture's size after checking it against PixelLimit().
bool BeginPicture(RowSink& sink, std::int64_t width, std::int64_t height);

// Content checks for the formats without a magic number.
bool LooksLikeWbmp(Bytes file);
bool LooksLikeTga(Bytes file);

} // namespace quorlin::imaging
