#pragma once

#include "Bitmap.h"

#include <filesystem>
#include <string>
#include <unordered_map>

namespace quorlin::vprinter {

// The printer's character generator: GNU Unifont glyphs (8 x 16 for half-width characters,
// 16 x 16 for full-width ones) read from the Debian `unifont` package's hex file. A fixed
// bitmap font keeps the rendered receipts identical on every machine.
class Font {
public:
    // Loads the hex file; a missing file leaves the font empty (every glyph is a box).
    explicit Font(const std::filesystem::path& hexFile);

    // The process-wide font: $QUORLIN_VPRINTER_FONT, else /usr/share/unifont/unifont.hex.
    static const Font& Default();

    bool Loaded() const { return !m_glyphs.empty(); }
    // The glyph of a code point; a hollow box of half width when the font lacks it.
    Bitmap Glyph(char32_t codePoint) const;
    bool IsWide(char32_t codePoint) const;

private:
    std::unordered_map<char32_t, std::string> m_glyphs;
};

} // namespace quorlin::vprinter
