#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorlin::vprinter {

// A picture of printer dots, one byte per dot (1 = black). Small enough for receipts: the
// paper is capped in height, and everything drawn onto it is clipped to its width.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), dots(static_cast<std::size_t>(w) * h, 0) {}

    bool Get(int x, int y) const { return dots[static_cast<std::size_t>(y) * width + x] != 0; }
    void Set(int x, int y, bool black = true) { dots[static_cast<std::size_t>(y) * width + x] = black ? 1 : 0; }
    bool Empty() const { return width == 0 || height == 0; }
};

// Integer magnification: every dot becomes sx by sy dots.
Bitmap Magnify(const Bitmap& source, int sx, int sy);
// Nearest-neighbour resize to an exact size (used to bring font glyphs to the cell size).
Bitmap Resize(const Bitmap& source, int width, int height);
// Draws the black dots of `source` onto `target` at (x, y), clipped to the target.
void Overlay(Bitmap& target, const Bitmap& source, int x, int y);
// Adds the black dots of `count` dots at `from` to those at `to` (a row of each).
void OrDots(std::uint8_t* to, const std::uint8_t* from, std::size_t count);

// One-bit grey PNG, white background, black dots.
bool WritePng(const Bitmap& bitmap, const std::filesystem::path& file, std::string* error = nullptr);
// Reads any PNG as dots: a pixel is black when its grey value is below half.
std::optional<Bitmap> ReadPng(const std::filesystem::path& file);

} // namespace quorlin::vprinter
