// The decoders built on the system's codec libraries (GIF, JPEG, TIFF, JPEG 2000, MNG) live in the
// imagecodecs plug-in: those libraries and theirs are a dozen shared libraries, which every start
// of every program would otherwise load and bind. They load with the first such picture.
#pragma once

#include "imaging/Image.h"

#include <cstddef>
#include <cstdint>

namespace quorlin::imaging {

inline constexpr const char* kImageCodecsLibrary = "libimagecodecs.so";
inline constexpr const char* kDecodeWithCodecSymbol = "QuorlinDecodeWithCodec";
// The plug-in's entry: decodes `size` bytes of a picture in `format` (an ImageFormat) into `sink`
// with the caller's pixel limit; non-zero when done.
using DecodeWithCodecFn = int (*)(int format, const std::uint8_t* data, std::size_t size, RowSink* sink,
                                  std::uint64_t pixelLimit);

// Decodes through the plug-in, loading it on first use; false when the picture cannot be decoded
// or the plug-in cannot be loaded (logged once).
bool DecodeWithCodecLibrary(ImageFormat format, std::span<const std::uint8_t> file, RowSink& sink);

} // namespace quorlin::imaging
