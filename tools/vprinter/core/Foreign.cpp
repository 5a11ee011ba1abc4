// Commands of other printer families that point-of-sale encoders send to ESC/POS printers (an
// italic switch, the vertical tab, another 2D code command, ESC/P and line-mode type styles):
// a printer of this class skips them whole, so they are known by their length and do nothing.
#include "Interpreter.h"

#include <algorithm>

namespace quorlin::vprinter {

namespace {

constexpr std::uint8_t ESC = 0x1B, GS = 0x1D;

struct Foreign {
    std::uint8_t first;
    std::uint8_t second; // 0 for a one-byte control
    std::size_t length;
    const char* name;
    const char* meaning;
};

constexpr Foreign kForeign[] = {
    {0x07, 0, 1, "BEL", "buzzer"},
    {0x0B, 0, 1, "VT", "vertical tab"},
    {0x0E, 0, 1, "SO", "double width for one line"},
    {0x0F, 0, 1, "SI", "condensed print"},
    {0x12, 0, 1, "DC2", "condensed print off"},
    {0x14, 0, 1, "DC4", "double width off"},
    {ESC, 0x07, 4, "ESC BEL", "drawer pulse setting"},
    {ESC, 0x0E, 2, "ESC SO", "double width for one line"},
    {ESC, 0x0F, 2, "ESC SI", "condensed print"},
    {ESC, '4', 3, "ESC 4", "italic"},
    {ESC, '5', 2, "ESC 5", "italic off"},
    {ESC, 'F', 2, "ESC F", "bold off"},
    {ESC, 'X', 5, "ESC X", "character pitch"},
    {ESC, 'Z', 7, "ESC Z", "2D code"}, // and the data its last two bytes count
    {ESC, 'j', 3, "ESC j", "reverse feed"},
    {ESC, 'k', 3, "ESC k", "typeface"},
    {ESC, 'w', 3, "ESC w", "double height"},
    {GS, 'Z', 3, "GS Z", "2D code type"},
};

} // namespace

bool IsForeignCommand(std::span<const std::uint8_t> in)
{
    return std::any_of(std::begin(kForeign), std::end(kForeign), [&](const Foreign& f) {
        return in[0] == f.first && (f.second == 0 || (in.size() > 1 && in[1] == f.second));
    });
}

Interpreter::Step Interpreter::ForeignCommand(Bytes in)
{
    const auto* f = std::find_if(std::begin(kForeign), std::end(kForeign), [&](const Foreign& x) {
        return in[0] == x.first && (x.second == 0 || in[1] == x.second);
    });
    std::size_t length = f->length;
    if (in.size() < length)
        return std::nullopt;
    if (f->first == ESC && f->second == 'Z')
        length += static_cast<std::size_t>(in[5] | (in[6] << 8));
    if (in.size() < length)
        return std::nullopt;
    Emit(f->name, in.first(length), {{"foreign", f->meaning}, {"note", "not a command of this printer, no effect"}});
    return length;
}

} // namespace quorlin::vprinter
