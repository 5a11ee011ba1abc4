// A picture reduced to one bit a dot for the printer: decoded, scaled to the paper, turned grey,
// reduced to black and white with an adaptive threshold and packed in dot columns (FS q) or dot
// rows (GS ( L). A set bit is a black dot; bit 7 is the leftmost dot of a row or the topmost dot
// of a column.
#pragma once

#include "imaging/Dither.h"
#include "imaging/ScaledGrey.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorlin {

class MonoBitmap {
public:
    enum class Layout {
        Column, // column after column from the left, each H8 / 8 bytes from the top band down
        Row,    // row after row from the top, each W8 / 8 bytes
    };

    std::int32_t size = 0;          // bytes in data: W8 x H8 / 8
    std::vector<std::uint8_t> data; // the packed dots; dots past width and height are white
    std::int32_t width = 0;         // after scaling, not rounded
    std::int32_t height = 0;

    // Loads a picture file. maxWidth 0 keeps the size; otherwise a wider picture is scaled down
    // to maxWidth dots (keeping its proportions) and a narrower one is left as it is. Returns the
    // byte count, -1 when the file cannot be read or decoded, 0 when the reduction fails; on -1
    // and 0 the record stays empty. A loaded record is cleared before it loads again.
    // The dither chooses how grey becomes black and white; Off is the adaptive block threshold.
    std::int32_t load(const std::string& path, Layout layout, std::int32_t maxWidth,
                      imaging::Dither dither = imaging::Dither::Off);
    std::int32_t load(const imaging::Image& picture, Layout layout, std::int32_t maxWidth,
                      imaging::Dither dither = imaging::Dither::Off);
    // A grey picture already scaled.
    std::int32_t load(imaging::GreyImage grey, Layout layout, imaging::Dither dither = imaging::Dither::Off);

    void release();
};

} // namespace quorlin
