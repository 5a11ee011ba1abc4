// The commands that decide where things print and with which characters: the print position
// (ESC $, ESC \, HT and ESC D), page mode (ESC L, ESC S, ESC W, ESC T, GS $, GS \, FF, ESC FF,
// CAN) and the international character sets (ESC R).
#include "CodeTables.h"
#include "Interpreter.h"

#include <cstdint>

namespace quorlin::vprinter {

using nlohmann::json;

namespace {

constexpr std::uint8_t HT = 0x09, FF = 0x0C, CAN = 0x18, ESC = 0x1B, GS = 0x1D;
constexpr std::size_t kMaxTabStops = 32;

int Word(std::span<const std::uint8_t> in, std::size_t at)
{
    return in[at] | (in[at + 1] << 8);
}

// Fields of a command the printer ignores, with the reason.
json Ignored(bool done, const char* why, json fields = json::object())
{
    if (!done)
        fields["ignored"] = why;
    return fields;
}

} // namespace

std::optional<Interpreter::Step> Interpreter::LayoutCommand(Bytes in)
{
    auto& p = m_printer;
    const std::optional<Step> more{std::in_place}; // one of these commands, its parameters to come
    switch (in[0]) {
    case HT:
        Emit("HT", in.first(1));
        p.Tab();
        return Step(1);
    case FF:
    case CAN: {
        const bool page = p.InPageMode();
        const std::string name = in[0] == FF ? "FF" : "CAN";
        Emit(name, in.first(1), page ? json::object() : json{{"note", "no effect in standard mode"}});
        if (in[0] == FF)
            p.PrintPage(true);
        else
            p.ClearPageArea();
        return Step(1);
    }
    case ESC:
    case GS:
        break;
    default:
        return std::nullopt;
    }
    if (in.size() < 2)
        return more;
    const std::uint8_t c = in[1];
    if (in[0] == GS) {
        if (c != '$' && c != '\\')
            return std::nullopt;
        if (in.size() < 4)
            return more;
        const int dots = c == '$' ? Word(in, 2) : static_cast<std::int16_t>(Word(in, 2));
        const bool done = c == '$' ? p.SetVertical(dots) : p.MoveVertical(dots);
        Emit(c == '$' ? "GS $" : "GS \\", in.first(4),
             Ignored(done, p.InPageMode() ? "outside the print area: ignored" : "page mode only: ignored",
                     {{"dots", dots}}));
        return Step(4);
    }
    switch (c) {
    case 'L': {
        const bool page = p.InPageMode();
        const bool done = p.EnterPageMode();
        json fields = json::object();
        if (page)
            fields["ignored"] = "already in page mode: ignored";
        else if (!done)
            fields["error"] = "not at the beginning of a line; ignored";
        Emit("ESC L", in.first(2), fields);
        return Step(2);
    }
    case 'S':
        Emit("ESC S", in.first(2));
        p.LeavePageMode();
        return Step(2);
    case FF: {
        const bool page = p.InPageMode();
        Emit("ESC FF", in.first(2), page ? json::object() : json{{"note", "no effect in standard mode"}});
        p.PrintPage(false);
        return Step(2);
    }
    case 'D':
        return TabStops(in);
    case '$':
    case '\\': {
        if (in.size() < 4)
            return more;
        // ESC \ moves by a signed amount: 65536 - n moves n dots to the left.
        const int dots = c == '$' ? Word(in, 2) : static_cast<std::int16_t>(Word(in, 2));
        const bool done = c == '$' ? p.MoveTo(dots) : p.MoveBy(dots);
        Emit(c == '$' ? "ESC $" : "ESC \\", in.first(4),
             Ignored(done, "beyond the print area: ignored", {{"dots", dots}}));
        return Step(4);
    }
    case 'T': {
        if (in.size() < 3)
            return more;
        const int n = in[2] >= '0' && in[2] <= '3' ? in[2] - '0' : in[2];
        const bool valid = n >= 0 && n <= 3;
        if (valid)
            p.SetPageDirection(n);
        Emit("ESC T", in.first(3), Ignored(valid, "no such direction: ignored", {{"direction", n}}));
        return Step(3);
    }
    case 'W': {
        if (in.size() < 10)
            return more;
        const int x = Word(in, 2), y = Word(in, 4), width = Word(in, 6), height = Word(in, 8);
        const bool done = p.SetPageArea(x, y, width, height);
        json fields = {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
        if (done) {
            const Page::Area& a = *p.Mode().pageArea;
            if (a.width != width || a.height != height)
                fields["cut"] = {{"width", a.width}, {"height", a.height}};
        }
        Emit("ESC W", in.first(10), Ignored(done, "outside the printable area: ignored", fields));
        return Step(10);
    }
    case 'R': {
        if (in.size() < 3)
            return more;
        const InternationalSet* set = FindInternationalSet(in[2]);
        if (set)
            p.Mode().internationalSet = set->number;
        Emit("ESC R", in.first(3),
             Ignored(set != nullptr, "no such international character set: ignored",
                     {{"set", in[2]}, {"name", set ? set->name : ""}}));
        return Step(3);
    }
    default:
        return std::nullopt;
    }
}

Interpreter::Step Interpreter::TabStops(Bytes in)
{
    // ESC D n1 ... nk NUL: at most 32 stops in ascending order. A value not above the one before
    // ends the list and is read as data, as the printer reads it.
    std::vector<int> columns;
    std::size_t at = 2;
    for (;; ++at) {
        if (at >= in.size())
            return std::nullopt;
        if (in[at] == 0) {
            ++at;
            break;
        }
        if (columns.size() == kMaxTabStops || (!columns.empty() && in[at] <= columns.back()))
            break;
        columns.push_back(in[at]);
    }
    m_printer.SetTabStops(columns);
    Emit("ESC D", in.first(at), {{"stops", m_printer.Mode().tabStops}});
    return at;
}

} // namespace quorlin::vprinter
