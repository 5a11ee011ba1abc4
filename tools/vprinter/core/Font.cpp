#include "Font.h"

#include <cstdlib>
#include <fstream>

namespace quorlin::vprinter {

namespace {

// Every character printed is drawn from these digits, so no conversion through strings here.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

} // namespace

Font::Font(const std::filesystem::path& hexFile)
{
    std::ifstream in(hexFile);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string bits = line.substr(colon + 1);
        if (bits.size() != 32 && bits.size() != 64)
            continue;
        const auto code = std::strtoul(line.substr(0, colon).c_str(), nullptr, 16);
        m_glyphs.emplace(static_cast<char32_t>(code), bits);
    }
}

const Font& Font::Default()
{
    static const Font font([] {
        const char* env = std::getenv("QUORLIN_VPRINTER_FONT");
        return std::filesystem::path(env && *env ? env : "/usr/share/unifont/unifont.hex");
    }());
    return font;
}

bool Font::IsWide(char32_t codePoint) const
{
    const auto it = m_glyphs.find(codePoint);
    return it != m_glyphs.end() && it->second.size() == 64;
}

Bitmap Font::Glyph(char32_t codePoint) const
{
    const auto it = m_glyphs.find(codePoint);
    if (it == m_glyphs.end()) {
        Bitmap box(8, 16);
        for (int y = 2; y < 14; ++y)
            for (int x = 1; x < 7; ++x)
                box.Set(x, y, y == 2 || y == 13 || x == 1 || x == 6);
        return box;
    }
    const std::string& hex = it->second;
    const int width = hex.size() == 64 ? 16 : 8;
    Bitmap glyph(width, 16);
    for (std::size_t i = 0; i < hex.size(); ++i) {
        const int nibble = HexDigit(hex[i]);
        const int bit0 = static_cast<int>(i) * 4;
        for (int b = 0; b < 4; ++b)
            if (nibble & (8 >> b))
                glyph.Set((bit0 + b) % width, (bit0 + b) / width);
    }
    return glyph;
}

} // namespace quorlin::vprinter
