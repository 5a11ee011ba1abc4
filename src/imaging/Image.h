// The image-decoding layer: a picture file's bytes in, its dots out row by row (RowSink) or as one
// straight RGBA picture. The format is recognised by the content alone; the file name is never
// looked at.
#pragma once

#include "imaging/RowSink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorlin::imaging {

// A decoded picture: rows from the top, four bytes a dot (R, G, B, A), alpha not premultiplied.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // Sizes the picture to w x h opaque black dots. Fails, allocating nothing, when either side is
    // not positive or the dot count is above PixelLimit().
    bool allocate(std::int64_t w, std::int64_t h);
    std::uint8_t* row(int y) { return rgba.data() + static_cast<std::size_t>(y) * width * 4; }
    const std::uint8_t* row(int y) const { return rgba.data() + static_cast<std::size_t>(y) * width * 4; }
};

enum class ImageFormat { Unknown, Bmp, Ico, Tga, Pcx, Wbmp, Gif, Jpeg, Png, Tiff, Jpeg2000, Mng };

// Largest picture, in dots, that the layer accepts: a file claiming more is refused before any
// dot is decoded. The default is 256 Mi dots (16384 x 16384); fuzz targets lower it.
constexpr std::uint64_t kDefaultPixelLimit = std::uint64_t{1} << 28;
std::uint64_t PixelLimit();
void SetPixelLimit(std::uint64_t dots);

// Largest file read into memory for decoding.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 30;

ImageFormat DetectFormat(std::span<const std::uint8_t> bytes);
const char* FormatName(ImageFormat format);

// Hands the picture's rows to the sink as they are decoded. False when the bytes are no picture
// this layer knows, are damaged or end early (as soon as that shows), or the sink refused it.
bool DecodeRows(std::span<const std::uint8_t> bytes, RowSink& sink);

// The whole picture; empty when DecodeRows fails.
std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes);
std::optional<Image> DecodeImageFile(const std::string& path);

// A picture file's bytes, read once into memory. Read rather than mapped: a file cut short by
// someone else while it is decoded (a removed stick, a network share) must end in a message, not
// in a bus error.
class FileBytes {
public:
    std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
    operator std::span<const std::uint8_t>() const { return bytes(); }

private:
    friend std::optional<FileBytes> ReadFileBytes(const std::string& path);

    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

// The bytes of a regular file; empty when it cannot be opened or read, is something else (a
// folder, a device, a pipe that might never be written to) or is larger than kMaxFileBytes.
// Opening never waits.
std::optional<FileBytes> ReadFileBytes(const std::string& path);

} // namespace quorlin::imaging
