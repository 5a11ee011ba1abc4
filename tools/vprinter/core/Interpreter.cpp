#include "Interpreter.h"

#include "CodeTables.h"
#include "Codes.h"
#include "Symbols2D.h"
#include "TextCodec.h"

#include <algorithm>
#include <cstdio>

namespace quorlin::vprinter {

using nlohmann::json;

namespace {

constexpr std::uint8_t ESC = 0x1B, GS = 0x1D, FS = 0x1C, DLE = 0x10, US = 0x1F, NUL = 0x00;
// A NUL-terminated field longer than this is taken as garbage, not as a field still arriving.
constexpr std::size_t kMaxTerminated = 255;
constexpr std::size_t kMaxEventText = 4096;

int U16(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

// One-bit rows (bit 7 leftmost) to dots, keeping at most `maxWidth` columns.
Bitmap FromRows(const std::uint8_t* data, int bytesPerRow, int rows, int maxWidth)
{
    const int width = std::min(bytesPerRow * 8, maxWidth);
    Bitmap out(width, rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (data[static_cast<std::size_t>(y) * bytesPerRow + x / 8] & (0x80 >> (x % 8)))
                out.Set(x, y);
    return out;
}

// One-bit columns (bit 7 topmost), `bandBytes` bytes per column.
Bitmap FromColumns(const std::uint8_t* data, int columns, int bandBytes, int maxWidth)
{
    const int width = std::min(columns, maxWidth);
    Bitmap out(width, bandBytes * 8);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < bandBytes * 8; ++y)
            if (data[static_cast<std::size_t>(x) * bandBytes + y / 8] & (0x80 >> (y % 8)))
                out.Set(x, y);
    return out;
}

// Scale modes 0..3 (and '0'..'3') of GS v 0 and FS p: normal, double width, double height, both.
std::pair<int, int> ScaleMode(int m)
{
    const int mode = Digit(m) & 3;
    return {mode & 1 ? 2 : 1, mode & 2 ? 2 : 1};
}

} // namespace

int Digit(int n)
{
    return n >= 48 && n <= 57 ? n - 48 : n;
}

std::string HexBytes(std::span<const std::uint8_t> bytes, std::size_t limit)
{
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", bytes[i]);
        out += buf;
    }
    if (bytes.size() > limit)
        out += " ...";
    return out;
}

Interpreter::Interpreter(Printer& printer, std::string channel, ReplySink reply)
    : m_printer(printer), m_channel(std::move(channel)), m_reply(std::move(reply))
{
}

void Interpreter::Feed(std::span<const std::uint8_t> bytes)
{
    if (m_hungUp)
        return;
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    Run(false);
}

void Interpreter::EndOfData()
{
    Run(true);
}

void Interpreter::Reset()
{
    m_dropping = Dropping{};
    if (PendingBytes() > 0)
        Emit("incomplete", Bytes(m_buffer).subspan(m_start), {{"note", "connection ended inside a command"}});
    m_buffer.clear();
    m_start = 0;
    m_firmware = Firmware{};
    m_hungUp = false;
}

void Interpreter::Run(bool atEnd)
{
    while (m_start < m_buffer.size()) {
        const Step used = Parse(Bytes(m_buffer).subspan(m_start), atEnd);
        if (!used)
            break;
        m_start += *used;
        CheckAutoStatus();
    }
    // No command may wait for more than the printer keeps: what is left of one is dropped.
    if (PendingBytes() > kMaxPendingBytes) {
        Emit("discarded", Bytes(m_buffer).subspan(m_start),
             {{"error", "command longer than the printer holds; dropped"}, {"length", PendingBytes()}});
        m_start = m_buffer.size();
    }
    FlushText();
    // Compact only when the dead head is large, so a long command does not copy per read.
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > 65536 && m_start * 2 > m_buffer.size()) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
}

void Interpreter::Emit(const std::string& name, Bytes raw, json fields)
{
    if (name != "text")
        FlushText();
    if (!m_printer.HasEventSink())
        return;
    json event = {{"ch", m_channel}, {"cmd", name}, {"hex", HexBytes(raw)}};
    if (raw.size() > 48)
        event["length"] = raw.size();
    for (auto& [key, value] : fields.items())
        event[key] = value;
    m_printer.Event(std::move(event));
}

void Interpreter::FlushText()
{
    if (m_textBytes == 0)
        return;
    const bool wanted = m_printer.HasEventSink();
    json event = wanted ? json{{"ch", m_channel}, {"cmd", "text"}, {"text", m_text}, {"bytes", m_textBytes}} : json();
    m_text.clear();
    m_textBytes = 0;
    if (wanted)
        m_printer.Event(std::move(event));
}

void Interpreter::Reply(std::vector<std::uint8_t> bytes)
{
    if (m_reply)
        m_reply(std::move(bytes));
}

Interpreter::Step Interpreter::Parse(Bytes in, bool atEnd)
{
    if (m_firmware.remaining > 0)
        return FirmwareData(in);
    if (m_dropping.bytes > 0 || m_dropping.logos > 0)
        return Discarding(in);
    if (const auto layout = LayoutCommand(in))
        return *layout;
    const std::uint8_t b = in[0];
    auto& p = m_printer;
    switch (b) {
    case NUL: {
        std::size_t n = 1;
        while (n < in.size() && in[n] == NUL)
            ++n;
        Emit("NUL", in.first(n), {{"count", n}});
        return n;
    }
    case 0x0A:
        Emit("LF", in.first(1));
        p.LineFeed();
        return 1;
    case 0x0D:
        // Auto line feed is off, as on the printers of this class: CR does nothing.
        Emit("CR", in.first(1));
        return 1;
    case ESC:
        return ParseEsc(in);
    case GS:
        return ParseGs(in);
    case FS:
        return ParseFs(in);
    case DLE:
        return ParseDle(in);
    case US:
        if (in.size() < 3)
            return std::nullopt;
        if (in[1] == ESC && in[2] == US)
            return ParseVendor(in, atEnd);
        break;
    case 0x02:
        return ParseImpact(in);
    default:
        if (b >= 0x20)
            return ParseText(in);
        break;
    }
    if (IsForeignCommand(in))
        return ForeignCommand(in);
    Emit("unknown", in.first(1));
    p.Recorded()["unknownBytes"] = p.Recorded()["unknownBytes"].get<int>() + 1;
    return 1;
}

Interpreter::Step Interpreter::ParseText(Bytes in)
{
    auto& p = m_printer;
    const std::uint8_t b = in[0];
    char32_t cp = 0;
    std::size_t used = 1;
    if (p.Mode().doubleByte && p.Mode().kanjiJis && p.Language() == kJapanese && b >= 0x21 && b <= 0x7e) {
        // A JIS code is the EUC-JP one without its high bits.
        if (in.size() < 2)
            return std::nullopt;
        used = 2;
        const std::uint8_t euc[2] = {static_cast<std::uint8_t>(b | 0x80), static_cast<std::uint8_t>(in[1] | 0x80)};
        cp = DecodeChar("EUC-JP", euc, 2);
    } else if (b < 0x80) {
        cp = InternationalChar(p.Mode().internationalSet, b);
    } else if (p.Mode().doubleByte && IsLeadByte(p.Language(), b)) {
        if (in.size() < 2)
            return std::nullopt;
        used = 2;
        cp = DecodeChar(DoubleByteCharset(p.Language()), in.data(), 2);
    } else {
        cp = CodeTableChar(p.Mode().codeTable, b);
    }
    if (cp == 0)
        cp = 0xFFFD;
    p.PutChar(cp, used == 2);
    // The event shows the start of a long run of text; the byte count covers all of it.
    if (m_text.size() < kMaxEventText && m_printer.HasEventSink())
        m_text += ToUtf8(cp);
    m_textBytes += used;
    return used;
}

Interpreter::Step Interpreter::ParseEsc(Bytes in)
{
    if (in.size() < 2)
        return std::nullopt;
    auto& p = m_printer;
    auto& m = p.Mode();
    const std::uint8_t c = in[1];
    // Commands with fixed parameter counts first.
    auto need = [&](std::size_t n) { return in.size() >= n; };
    switch (c) {
    case '@':
        Emit("ESC @", in.first(2));
        p.Initialize();
        return 2;
    case '2':
        Emit("ESC 2", in.first(2));
        m.lineSpacing = 30;
        return 2;
    case 'i':
    case 'm':
        Emit(c == 'i' ? "ESC i" : "ESC m", in.first(2), {{"cut", "partial"}});
        p.Cut("partial cut", 0);
        return 2;
    case '*':
        return BitImage(in);
    case '&': {
        if (!need(5))
            return std::nullopt;
        const int y = in[2];
        std::size_t pos = 5;
        for (int ch = in[3]; ch <= in[4]; ++ch) {
            if (!need(pos + 1))
                return std::nullopt;
            pos += 1 + static_cast<std::size_t>(in[pos]) * y;
            if (!need(pos))
                return std::nullopt;
        }
        Emit("ESC &", in.first(pos), {{"note", "user-defined characters are not drawn"}});
        return pos;
    }
    case '(':
        return Generic(in, 5, "ESC (");
    default:
        break;
    }
    // One-parameter and longer fixed forms.
    struct Fixed {
        std::uint8_t code;
        std::size_t length;
    };
    static constexpr Fixed kFixed[] = {{'J', 3}, {'d', 3}, {'a', 3}, {'!', 3}, {'E', 3}, {'G', 3}, {'M', 3}, {'t', 3},
                                       {'p', 5}, {'v', 3}, {'3', 3}, {'-', 3}, {'{', 3}, {'V', 3}, {' ', 3}, {'=', 3},
                                       {'c', 4}, {'U', 3}, {'r', 3}, {'%', 3}, {'?', 3}, {'B', 4}};
    const auto* f = std::find_if(std::begin(kFixed), std::end(kFixed), [&](const Fixed& x) { return x.code == c; });
    if (f == std::end(kFixed) && IsForeignCommand(in))
        return ForeignCommand(in);
    if (f == std::end(kFixed)) {
        Emit("unknown ESC", in.first(2));
        p.Recorded()["unknownBytes"] = p.Recorded()["unknownBytes"].get<int>() + 2;
        return 2;
    }
    if (!need(f->length))
        return std::nullopt;
    const Bytes raw = in.first(f->length);
    const int n = in[2];
    const std::string name = std::string("ESC ") + static_cast<char>(c);
    switch (c) {
    case 'J':
        Emit(name, raw, {{"dots", n}});
        p.PrintAndFeedDots(n);
        break;
    case 'd':
        Emit(name, raw, {{"lines", n}});
        p.PrintAndFeedLines(n);
        break;
    case 'a':
        m.align = std::clamp(Digit(n), 0, 2);
        Emit(name, raw, {{"align", m.align == 0 ? "left" : m.align == 1 ? "centre" : "right"}});
        break;
    case '!':
        m.fontB = n & 0x01;
        m.bold = n & 0x08;
        m.heightMul = n & 0x10 ? 2 : 1;
        m.widthMul = n & 0x20 ? 2 : 1;
        m.underline = n & 0x80 ? 1 : 0;
        Emit(name, raw,
             {{"fontB", m.fontB},
              {"bold", m.bold},
              {"doubleHeight", m.heightMul == 2},
              {"doubleWidth", m.widthMul == 2},
              {"underline", m.underline == 1}});
        break;
    case 'E':
    case 'G':
        m.bold = n & 1;
        Emit(name, raw, {{"bold", m.bold}});
        break;
    case 'M':
        m.fontB = Digit(n) == 1;
        Emit(name, raw, {{"font", m.fontB ? "B" : "A"}});
        break;
    case 't': {
        // A table the printer lacks prints as table 0; a stand-in table says what it is drawn as.
        const CodeTableInfo* table = FindCodeTable(n);
        const CodeTableInfo& drawn = table ? *table : *FindCodeTable(0);
        m.codeTable = n;
        Emit(name, raw,
             {{"table", n},
              {"charset", drawn.exact ? std::string(drawn.name) : std::string(drawn.name) + " as " + drawn.source},
              {"known", table != nullptr}});
        break;
    }
    case 'p': {
        const int pin = Digit(in[2]) == 1 ? 5 : 2;
        json pulse = {{"pin", pin}, {"onMs", in[3] * 2}, {"offMs", in[4] * 2}};
        Emit(name, raw, pulse);
        auto& pulses = p.Recorded()["drawerPulses"];
        pulses.push_back(pulse);
        if (pulses.size() > 50)
            pulses.erase(pulses.begin());
        // The kicked drawer springs open until someone shuts it (status "drawer closed").
        p.Status().drawerOpen = true;
        p.StateChanged();
        break;
    }
    case 'v': {
        auto status = p.StatusBytes();
        Emit(name, raw, {{"reply", HexBytes(status)}});
        Reply(std::move(status));
        break;
    }
    case '3':
        m.lineSpacing = n;
        Emit(name, raw, {{"dots", n}});
        break;
    case '-':
        m.underline = std::clamp(Digit(n), 0, 2);
        Emit(name, raw, {{"underline", m.underline}});
        break;
    case '{':
        m.upsideDown = n & 1;
        Emit(name, raw, {{"upsideDown", m.upsideDown}});
        break;
    case ' ':
        m.charSpacing = n;
        Emit(name, raw, {{"dots", n}});
        break;
    case 'B':
        Emit(name, raw, {{"beeps", in[2]}, {"unitMs", in[3] * 50}});
        break;
    default:
        Emit(name, raw, {{"note", "recorded, no effect on the picture"}});
        break;
    }
    return f->length;
}

Interpreter::Step Interpreter::ParseGs(Bytes in)
{
    if (in.size() < 2)
        return std::nullopt;
    auto& p = m_printer;
    auto& m = p.Mode();
    const std::uint8_t c = in[1];
    switch (c) {
    case 'k':
        return BarcodeCommand(in);
    case 'v':
        return RasterCommand(in);
    case 'V': {
        if (in.size() < 3)
            return std::nullopt;
        const int mode = in[2];
        if (mode == 0 || mode == 1 || mode == 48 || mode == 49) {
            const bool full = Digit(mode) == 0;
            Emit("GS V", in.first(3), {{"cut", full ? "full" : "partial"}});
            p.Cut(full ? "full cut" : "partial cut", 0);
            return 3;
        }
        if (mode == 65 || mode == 66 || mode == 97 || mode == 98 || mode == 103 || mode == 104) {
            if (in.size() < 4)
                return std::nullopt;
            const bool full = mode % 2 == 1;
            Emit("GS V", in.first(4), {{"cut", full ? "full" : "partial"}, {"feedDots", in[3]}});
            p.Cut(full ? "full cut" : "partial cut", in[3]);
            return 4;
        }
        Emit("GS V", in.first(3), {{"error", "unknown cut mode"}});
        return 3;
    }
    case 0x0C: {
        Emit("GS FF", in.first(2), {{"note", "feed to the next print start position (recorded)"}});
        p.Recorded()["markFeeds"] = p.Recorded()["markFeeds"].get<int>() + 1;
        p.StateChanged();
        return 2;
    }
    case '(':
        if (in.size() < 3)
            return std::nullopt;
        if (in[2] == 'k')
            return QrCommand(in);
        if (in[2] == 'L')
            return GraphicsCommand(in, false);
        if (in[2] == 'H')
            return ProcessIdCommand(in);
        if (in[2] == 'F') {
            if (in.size() < 5)
                return std::nullopt;
            const std::size_t len = 5 + static_cast<std::size_t>(U16(&in[3]));
            if (in.size() < len)
                return std::nullopt;
            if (len != 9) {
                Emit("GS ( F", in.first(len), {{"error", "expected four parameter bytes"}});
                return len;
            }
            const int a = in[5];
            const char* which = a == 1 ? "printStart" : a == 2 ? "cutPosition" : nullptr;
            json value = {{"direction", in[6]}, {"dots", U16(&in[7])}};
            Emit("GS ( F", in.first(len), {{"position", which ? which : "unknown"}, {"value", value}});
            if (which) {
                p.Stored()["blackMark"][which] = value;
                p.StateChanged();
            }
            return len;
        }
        return Generic(in, 5, "GS (");
    case '8':
        if (in.size() < 3)
            return std::nullopt;
        if (in[2] == 'L')
            return GraphicsCommand(in, true);
        Emit("unknown GS 8", in.first(3));
        return 3;
    case 'T':
        // The logo dialogs send GS T without its parameter; a byte that is not a valid n is
        // left for the next command, as these printers do.
        if (in.size() < 3)
            return std::nullopt;
        if (in[2] == 0 || in[2] == 1 || in[2] == 48 || in[2] == 49) {
            Emit("GS T", in.first(3));
            return 3;
        }
        Emit("GS T", in.first(2), {{"note", "no parameter byte"}});
        return 2;
    case '*': {
        if (in.size() < 4)
            return std::nullopt;
        const std::size_t k = static_cast<std::size_t>(in[2]) * in[3] * 8;
        if (in.size() < 4 + k)
            return std::nullopt;
        m_downloaded = FromColumns(&in[4], in[2] * 8, in[3], p.PrintableWidth());
        Emit("GS *", in.first(4 + k), {{"width", in[2] * 8}, {"height", in[3] * 8}});
        return 4 + k;
    }
    case ':':
        Emit("GS :", in.first(2), {{"note", "macros are not emulated"}});
        return 2;
    default:
        break;
    }
    struct Fixed {
        std::uint8_t code;
        std::size_t length;
    };
    static constexpr Fixed kFixed[] = {{'!', 3}, {'H', 3}, {'f', 3}, {'w', 3}, {'h', 3}, {'B', 3},
                                       {'L', 4}, {'W', 4}, {'a', 3}, {'r', 3}, {'I', 3}, {'P', 4},
                                       {'/', 3}, {'^', 5}, {'b', 3}, {'j', 3}, {'g', 3}};
    const auto* f = std::find_if(std::begin(kFixed), std::end(kFixed), [&](const Fixed& x) { return x.code == c; });
    if (f == std::end(kFixed) && IsForeignCommand(in))
        return ForeignCommand(in);
    if (f == std::end(kFixed)) {
        Emit("unknown GS", in.first(2));
        p.Recorded()["unknownBytes"] = p.Recorded()["unknownBytes"].get<int>() + 2;
        return 2;
    }
    if (in.size() < f->length)
        return std::nullopt;
    const Bytes raw = in.first(f->length);
    const int n = in[2];
    const std::string name = std::string("GS ") + static_cast<char>(c);
    switch (c) {
    case '!':
        m.widthMul = ((n >> 4) & 7) + 1;
        m.heightMul = (n & 7) + 1;
        Emit(name, raw, {{"width", m.widthMul}, {"height", m.heightMul}});
        break;
    case 'H':
        m.hriPosition = Digit(n) & 3;
        Emit(name, raw, {{"hri", json::array({"none", "above", "below", "both"})[m.hriPosition]}});
        break;
    case 'f':
        m.hriFont = Digit(n) & 1;
        Emit(name, raw, {{"font", m.hriFont ? "B" : "A"}});
        break;
    case 'w':
        if (n >= 1 && n <= 6) {
            m.barWidth = n;
            Emit(name, raw, {{"module", n}});
        } else {
            Emit(name, raw, {{"error", "module width out of range"}});
        }
        break;
    case 'h':
        if (n >= 1)
            m.barHeight = n;
        Emit(name, raw, {{"dots", n}});
        break;
    case 'B':
        m.reverse = n & 1;
        Emit(name, raw, {{"reverse", m.reverse}});
        break;
    case 'L':
        m.leftMargin = U16(&in[2]);
        Emit(name, raw, {{"dots", m.leftMargin}});
        break;
    case 'W':
        m.areaWidth = U16(&in[2]);
        Emit(name, raw, {{"dots", m.areaWidth}});
        break;
    case 'r': {
        const std::uint8_t reply =
            Digit(n) == 2
                ? (p.Status().drawerOpen ? 0x00 : 0x01)
                : static_cast<std::uint8_t>((p.Status().paperNearEnd ? 0x03 : 0) | (p.Status().paperOut ? 0x0C : 0));
        Emit(name, raw, {{"reply", HexBytes(Bytes(&reply, 1))}});
        Reply({reply});
        break;
    }
    case 'I':
        AnswerPrinterId(raw, n);
        break;
    case 'a':
        SetAutoStatus(raw, n);
        break;
    case '/': {
        Emit(name, raw, {{"width", m_downloaded.width}});
        if (!m_downloaded.Empty()) {
            const auto [sx, sy] = ScaleMode(n);
            p.PrintGraphic(Magnify(m_downloaded, sx, sy), false);
        }
        break;
    }
    default:
        Emit(name, raw, {{"note", "recorded, no effect on the picture"}});
        break;
    }
    return f->length;
}

Interpreter::Step Interpreter::ParseFs(Bytes in)
{
    if (in.size() < 2)
        return std::nullopt;
    auto& p = m_printer;
    const std::uint8_t c = in[1];
    switch (c) {
    case '.':
        p.Mode().doubleByte = false;
        Emit("FS .", in.first(2), {{"doubleByte", false}});
        return 2;
    case '&':
        p.Mode().doubleByte = true;
        Emit("FS &", in.first(2), {{"doubleByte", true}, {"charset", DoubleByteCharset(p.Language())}});
        return 2;
    case 'q':
        return LogoDefinition(in);
    case 'p': {
        if (in.size() < 4)
            return std::nullopt;
        const int n = in[2];
        const auto [sx, sy] = ScaleMode(in[3]);
        const auto& logos = p.Logos();
        if (n < 1 || n > static_cast<int>(logos.size())) {
            Emit("FS p", in.first(4), {{"logo", n}, {"error", "no such NV logo"}});
            return 4;
        }
        Emit("FS p", in.first(4), {{"logo", n}, {"scaleX", sx}, {"scaleY", sy}});
        p.PrintGraphic(Magnify(logos[static_cast<std::size_t>(n - 1)], sx, sy));
        return 4;
    }
    case '(':
        return in.size() > 2 && in[2] == 'A' ? KanjiFont(in) : Generic(in, 5, "FS (");
    case '2':
        if (in.size() < 76)
            return std::nullopt;
        Emit("FS 2", in.first(76), {{"note", "user-defined characters are not drawn"}});
        return 76;
    default:
        break;
    }
    std::size_t length = 0;
    if (c == '!' || c == '-' || c == 'C' || c == 'W')
        length = 3;
    else if (c == 'S')
        length = 4;
    if (length == 0) {
        Emit("unknown FS", in.first(2));
        p.Recorded()["unknownBytes"] = p.Recorded()["unknownBytes"].get<int>() + 2;
        return 2;
    }
    if (in.size() < length)
        return std::nullopt;
    const Bytes raw = in.first(length);
    const std::string name = std::string("FS ") + static_cast<char>(c);
    auto& m = p.Mode();
    const int n = in[2];
    switch (c) {
    case '!':
        m.kanjiDoubleWidth = n & 0x04;
        m.kanjiDoubleHeight = n & 0x08;
        m.kanjiUnderline = n & 0x80 ? 1 : 0;
        Emit(name, raw,
             {{"doubleWidth", m.kanjiDoubleWidth},
              {"doubleHeight", m.kanjiDoubleHeight},
              {"underline", m.kanjiUnderline == 1}});
        break;
    case '-':
        m.kanjiUnderline = std::clamp(Digit(n), 0, 2);
        Emit(name, raw, {{"underline", m.kanjiUnderline}});
        break;
    case 'W':
        m.kanjiDoubleWidth = m.kanjiDoubleHeight = n & 1;
        Emit(name, raw, {{"quadruple", m.kanjiDoubleWidth}});
        break;
    case 'S':
        m.kanjiLeftSpacing = n;
        m.kanjiRightSpacing = in[3];
        Emit(name, raw, {{"left", n}, {"right", in[3]}});
        break;
    default: // 'C'
        // Only 0 and 1 (or their digits) select a code system; anything else leaves it.
        if (Digit(n) == 0 || Digit(n) == 1)
            m.kanjiJis = Digit(n) == 0;
        Emit(name, raw, {{"codeSystem", m.kanjiJis ? "JIS" : "Shift JIS"}});
        break;
    }
    return length;
}

// FS ( A: function 48 selects the Kanji font; the printer has one, font A.
Interpreter::Step Interpreter::KanjiFont(Bytes in)
{
    if (in.size() < 5)
        return std::nullopt;
    const std::size_t len = 5 + static_cast<std::size_t>(U16(&in[3]));
    if (in.size() < len)
        return std::nullopt;
    const Bytes raw = in.first(len);
    if (len != 7 || in[5] != 48) {
        Emit("FS ( A", raw, {{"error", "unknown function"}});
        return len;
    }
    const int font = Digit(in[6]);
    Emit("FS ( A", raw,
         font == 0 ? json{{"font", "A"}} : json{{"font", std::string(1, 'A' + font)}, {"note", "drawn in font A"}});
    return len;
}

Interpreter::Step Interpreter::Generic(Bytes in, std::size_t headerLength, const char* name)
{
    if (in.size() < headerLength)
        return std::nullopt;
    const std::size_t len = headerLength + static_cast<std::size_t>(U16(&in[3]));
    if (in.size() < len)
        return std::nullopt;
    Emit(std::string(name) + " " + static_cast<char>(in[2]), in.first(len), {{"note", "not emulated; recorded"}});
    return len;
}

std::size_t Interpreter::RasterCap() const
{
    return 8 + static_cast<std::size_t>(m_printer.PaperDots() / 8) * m_printer.Limits().receiptDots;
}

Interpreter::Step Interpreter::Discard(Bytes in, std::size_t headerLength, std::uint64_t rest, int logos,
                                       const std::string& name)
{
    Emit(name, in.first(headerLength),
         {{"error", "longer than the printer holds; dropped"}, {"discarded", rest}, {"logosAfter", logos}});
    m_dropping = {rest, logos};
    return headerLength;
}

Interpreter::Step Interpreter::Discarding(Bytes in)
{
    if (m_dropping.bytes > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(m_dropping.bytes, in.size()));
        m_dropping.bytes -= n;
        return n;
    }
    if (in.size() < 4)
        return std::nullopt;
    m_dropping.bytes = static_cast<std::uint64_t>(U16(&in[0])) * U16(&in[2]) * 8;
    --m_dropping.logos;
    return 4;
}

Interpreter::Step Interpreter::BitImage(Bytes in)
{
    if (in.size() < 5)
        return std::nullopt;
    const int m = in[2];
    const int n = U16(&in[3]);
    if (m != 0 && m != 1 && m != 32 && m != 33) {
        Emit("ESC *", in.first(3), {{"error", "unknown bit-image mode"}});
        return 3;
    }
    const int bands = m >= 32 ? 3 : 1;
    const std::size_t len = 5 + static_cast<std::size_t>(n) * bands;
    if (in.size() < len)
        return std::nullopt;
    const Bitmap columns = FromColumns(&in[5], n, bands, m_printer.PrintableWidth());
    // 8-dot modes are a third of the head's vertical density; single density half the horizontal.
    Bitmap picture = Magnify(columns, m % 2 == 0 ? 2 : 1, m >= 32 ? 1 : 3);
    Emit("ESC *", in.first(len), {{"mode", m}, {"columns", n}});
    m_printer.PutInline(std::move(picture));
    return len;
}

Interpreter::Step Interpreter::RasterCommand(Bytes in)
{
    if (in.size() < 3)
        return std::nullopt;
    if (in[2] != '0') {
        Emit("unknown GS v", in.first(3));
        return 3;
    }
    if (in.size() < 8)
        return std::nullopt;
    const int x = U16(&in[4]);
    const int announced = U16(&in[6]);
    const std::size_t total = 8 + static_cast<std::size_t>(x) * announced;
    // Rows past what the paper could take are dropped as they arrive.
    const int y = x == 0 ? announced : static_cast<int>(std::min<std::size_t>(announced, (RasterCap() - 8) / x));
    if (x > 0 && y == 0)
        return Discard(in, 8, total - 8, 0, "GS v 0");
    const std::size_t len = 8 + static_cast<std::size_t>(x) * y;
    if (in.size() < len)
        return std::nullopt;
    const auto [sx, sy] = ScaleMode(in[3]);
    if (x == 0 || y == 0) {
        Emit("GS v 0", in.first(len), {{"error", "empty picture"}});
        return len;
    }
    json fields = {{"width", x * 8}, {"height", y}, {"scaleX", sx}, {"scaleY", sy}};
    if (len < total) {
        fields["discarded"] = total - len;
        fields["note"] = "rows past the longest receipt dropped";
        m_dropping.bytes = total - len;
    }
    Emit("GS v 0", in.first(len), fields);
    m_printer.PrintGraphic(Magnify(FromRows(&in[8], x, y, m_printer.PrintableWidth() / sx + 8), sx, sy));
    return len;
}

Interpreter::Step Interpreter::LogoDefinition(Bytes in)
{
    if (in.size() < 3)
        return std::nullopt;
    const int count = in[2];
    std::size_t pos = 3, stored = 0;
    std::vector<std::pair<std::size_t, std::pair<int, int>>> parts;
    for (int i = 0; i < count; ++i) {
        if (in.size() < pos + 4)
            return std::nullopt;
        const int x = U16(&in[pos]);
        const int y = U16(&in[pos + 2]);
        const std::size_t k = static_cast<std::size_t>(x) * y * 8;
        // More logos than the memory holds: the whole command is dropped as it arrives.
        stored += k;
        if (stored > Printer::kNvCapacity)
            return Discard(in, pos + 4, k, count - i - 1, "FS q");
        if (in.size() < pos + 4 + k)
            return std::nullopt;
        parts.push_back({pos + 4, {x, y}});
        pos += 4 + k;
    }
    const Bytes raw = in.first(pos);
    if (count == 0) {
        Emit("FS q", raw, {{"error", "no logos in the command; memory unchanged"}});
        return pos;
    }
    std::vector<Bitmap> logos;
    json sizes = json::array();
    for (const auto& [offset, size] : parts) {
        const auto [x, y] = size;
        if (x < 1 || x > 1023 || y < 1 || y > 288) {
            Emit("FS q", raw, {{"error", "logo size out of range"}, {"x", x}, {"y", y}});
            return pos;
        }
        logos.push_back(FromColumns(&in[offset], x * 8, y, x * 8));
        sizes.push_back({{"width", x * 8}, {"height", y * 8}});
    }
    std::string error;
    if (!m_printer.StoreLogos(std::move(logos), error))
        Emit("FS q", raw, {{"error", error}});
    else
        Emit("FS q", raw, {{"logos", sizes}});
    return pos;
}

Interpreter::Step Interpreter::BarcodeCommand(Bytes in)
{
    if (in.size() < 3)
        return std::nullopt;
    const int m = in[2];
    std::string data;
    std::size_t len = 0;
    int system = 0;
    if (m <= 6) {
        const auto end = std::find(in.begin() + 3, in.end(), NUL);
        if (end == in.end()) {
            if (in.size() - 3 <= kMaxTerminated)
                return std::nullopt;
            Emit("GS k", in.first(3), {{"error", "barcode data without its terminating NUL"}});
            return 3;
        }
        len = static_cast<std::size_t>(end - in.begin()) + 1;
        data.assign(in.begin() + 3, end);
        system = 65 + m;
    } else if (m >= 65 && m <= 79) {
        if (in.size() < 4)
            return std::nullopt;
        len = 4 + static_cast<std::size_t>(in[3]);
        if (in.size() < len)
            return std::nullopt;
        data.assign(in.begin() + 4, in.begin() + static_cast<std::ptrdiff_t>(len));
        system = m;
    } else {
        Emit("GS k", in.first(3), {{"error", "unknown barcode system"}});
        return 3;
    }
    auto& mode = m_printer.Mode();
    const BarcodeResult bar = DrawBarcode(system, data, mode.barWidth, mode.barHeight);
    json fields = {
        {"system", BarcodeName(system)}, {"data", data}, {"module", mode.barWidth}, {"height", mode.barHeight}};
    if (!bar.error.empty()) {
        fields["error"] = bar.error;
        Emit("GS k", in.first(len), fields);
        return len;
    }
    fields["hriText"] = bar.text;
    if (!bar.note.empty())
        fields["note"] = bar.note;
    Emit("GS k", in.first(len), fields);

    // Bars with the human-readable line above, below or both.
    const Bitmap hri = mode.hriPosition != 0 ? HriLine(bar.text, mode.hriFont == 1) : Bitmap();
    const bool above = mode.hriPosition == 1 || mode.hriPosition == 3;
    const bool below = mode.hriPosition == 2 || mode.hriPosition == 3;
    const int gap = 4;
    const int width = std::max(bar.bars.width, hri.width);
    Bitmap all(width, bar.bars.height + (above ? hri.height + gap : 0) + (below ? hri.height + gap : 0));
    int y = 0;
    if (above) {
        Overlay(all, hri, (width - hri.width) / 2, 0);
        y += hri.height + gap;
    }
    Overlay(all, bar.bars, (width - bar.bars.width) / 2, y);
    if (below)
        Overlay(all, hri, (width - hri.width) / 2, y + bar.bars.height + gap);
    m_printer.PrintGraphic(all);
    return len;
}

void Interpreter::PrintQr(Bytes raw)
{
    auto& mode = m_printer.Mode();
    const QrResult qr = DrawQr(mode.qrData, mode.qrModule, mode.qrLevel);
    if (!qr.error.empty()) {
        Emit("QR print", raw, {{"error", qr.error}});
        return;
    }
    Emit("QR print", raw,
         {{"data", mode.qrData},
          {"module", mode.qrModule},
          {"level", "LMQH"[mode.qrLevel] + std::string()},
          {"version", qr.version}});
    PrintSymbol(qr.symbol);
}

void Interpreter::PrintSymbol(const Bitmap& symbol)
{
    m_printer.PrintGraphic(symbol);
}

Interpreter::Step Interpreter::QrCommand(Bytes in)
{
    if (in.size() < 5)
        return std::nullopt;
    auto& mode = m_printer.Mode();
    // The short vendor form: 1D 28 6B 30 fn ... . A standard command with pL = 30 and these pH
    // values would announce more than any symbol holds, so the two forms cannot be confused.
    const std::uint8_t vfn = in[4];
    if (in[3] == 0x30 && (vfn == 0x67 || vfn == 0x69 || vfn == 0x80 || vfn == 0x81)) {
        if (vfn == 0x81) {
            PrintQr(in.first(5));
            return 5;
        }
        if (in.size() < 6)
            return std::nullopt;
        if (vfn == 0x67) {
            const int s = in[5];
            if (s >= 1 && s <= 16)
                mode.qrModule = s;
            Emit("QR module size", in.first(6),
                 s >= 1 && s <= 16 ? json{{"module", s}} : json{{"error", "module size out of range"}});
            return 6;
        }
        if (vfn == 0x69) {
            static constexpr std::uint8_t kLevels[] = {0x48, 0x49, 0x50, 0x51};
            const auto* it = std::find(std::begin(kLevels), std::end(kLevels), in[5]);
            if (it == std::end(kLevels)) {
                Emit("QR error level", in.first(6), {{"error", "unknown level byte"}});
                return 6;
            }
            mode.qrLevel = static_cast<int>(it - std::begin(kLevels));
            Emit("QR error level", in.first(6), {{"level", std::string(1, "LMQH"[mode.qrLevel])}});
            return 6;
        }
        if (in.size() < 7)
            return std::nullopt;
        const std::size_t n = static_cast<std::size_t>(U16(&in[5]));
        if (in.size() < 7 + n)
            return std::nullopt;
        std::string data(in.begin() + 7, in.begin() + 7 + static_cast<std::ptrdiff_t>(n));
        json fields;
        if (!data.empty() && data.back() == '\0')
            data.pop_back();
        else
            fields["note"] = "data without its trailing 00";
        mode.qrData = data;
        fields["data"] = data;
        Emit("QR store", in.first(7 + n), fields);
        return 7 + n;
    }
    const std::size_t len = 5 + static_cast<std::size_t>(U16(&in[3]));
    if (in.size() < len)
        return std::nullopt;
    const Bytes raw = in.first(len);
    if (len < 7) {
        Emit("GS ( k", raw, {{"error", "too short"}});
        return len;
    }
    const int cn = in[5];
    const int fn = in[6];
    if (cn != 49) {
        if (cn >= 48 && cn <= 54)
            SymbolFunction(raw, cn, fn);
        else
            Emit("GS ( k", raw, {{"cn", cn}, {"error", "unknown symbol type"}});
        return len;
    }
    switch (fn) {
    case 65:
        Emit("QR model", raw, {{"model", len > 7 ? in[7] - 48 : 0}});
        break;
    case 67:
        if (len > 7 && in[7] >= 1 && in[7] <= 16) {
            mode.qrModule = in[7];
            Emit("QR module size", raw, {{"module", mode.qrModule}});
        } else {
            Emit("QR module size", raw, {{"error", "module size out of range"}});
        }
        break;
    case 69:
        if (len > 7 && in[7] >= 48 && in[7] <= 51) {
            mode.qrLevel = in[7] - 48;
            Emit("QR error level", raw, {{"level", std::string(1, "LMQH"[mode.qrLevel])}});
        } else {
            Emit("QR error level", raw, {{"error", "unknown level"}});
        }
        break;
    case 80:
        mode.qrData.assign(in.begin() + std::min<std::ptrdiff_t>(8, static_cast<std::ptrdiff_t>(len)),
                           in.begin() + static_cast<std::ptrdiff_t>(len));
        Emit("QR store", raw, {{"data", mode.qrData}});
        break;
    case 81:
        PrintQr(raw);
        break;
    default:
        Emit("GS ( k", raw, {{"fn", fn}, {"note", "recorded"}});
        break;
    }
    return len;
}

Interpreter::Step Interpreter::GraphicsCommand(Bytes in, bool wideLength)
{
    const std::size_t header = wideLength ? 7 : 5;
    if (in.size() < header)
        return std::nullopt;
    const std::size_t params = wideLength ? static_cast<std::size_t>(in[3]) | (static_cast<std::size_t>(in[4]) << 8) |
                                                (static_cast<std::size_t>(in[5]) << 16) |
                                                (static_cast<std::size_t>(in[6]) << 24)
                                          : static_cast<std::size_t>(U16(&in[3]));
    if (header + params > kMaxGraphicsBytes)
        return Discard(in, header, params, 0, wideLength ? "GS 8 L" : "GS ( L");
    if (in.size() - header < params)
        return std::nullopt;
    const std::size_t len = header + params;
    GraphicsFunction(in.first(len), in.subspan(header, params));
    return len;
}

void Interpreter::GraphicsFunction(Bytes all, Bytes params)
{
    auto& p = m_printer;
    const std::string name = all[1] == '8' ? "GS 8 L" : "GS ( L";
    if (params.size() < 2) {
        Emit(name, all, {{"error", "too short"}});
        return;
    }
    const int fn = params[1];
    auto fail = [&](const char* why) { Emit(name, all, {{"fn", fn}, {"error", why}}); };
    switch (fn) {
    case 65:
        if (params.size() == 5 && params[2] == 'C' && params[3] == 'L' && params[4] == 'R') {
            p.DeleteAllGraphics();
            Emit(name, all, {{"fn", fn}, {"action", "delete all NV graphics"}});
        } else {
            fail("delete-all needs the letters CLR");
        }
        return;
    case 66:
        if (params.size() != 4)
            return fail("delete needs two key codes");
        Emit(name, all,
             {{"fn", fn},
              {"action", "delete NV graphic"},
              {"kc1", params[2]},
              {"kc2", params[3]},
              {"found", p.DeleteGraphic(params[2], params[3])}});
        return;
    case 67:
    case 68:
    case 112: {
        // 67/68: a kc1 kc2 b xL xH yL yH c data; 112: a bx by c xL xH yL yH data.
        const bool buffer = fn == 112;
        const std::size_t dataAt = buffer ? 10 : 11;
        if (params.size() < dataAt)
            return fail("definition header too short");
        const int x = U16(&params[6]);
        const int y = U16(&params[8]);
        if (x < 1 || x > 8192 || y < 1 || y > 2304)
            return fail("picture size out of range");
        const bool columns = fn == 68;
        const std::size_t k =
            columns ? static_cast<std::size_t>(x) * ((y + 7) / 8) : static_cast<std::size_t>((x + 7) / 8) * y;
        if (params.size() < dataAt + k)
            return fail("fewer data bytes than the picture needs");
        const Bitmap picture =
            columns ? FromColumns(&params[dataAt], x, (y + 7) / 8, x) : FromRows(&params[dataAt], (x + 7) / 8, y, x);
        Bitmap cropped(std::min(x, picture.width), y);
        Overlay(cropped, picture, 0, 0);
        if (buffer) {
            m_buffered = std::move(cropped);
            Emit(name, all, {{"fn", fn}, {"action", "store graphic in print buffer"}, {"width", x}, {"height", y}});
            return;
        }
        std::string error;
        const int kc1 = params[3], kc2 = params[4];
        if (!p.StoreGraphic(kc1, kc2, std::move(cropped), error))
            return fail(error.c_str());
        Emit(name, all,
             {{"fn", fn}, {"action", "define NV graphic"}, {"kc1", kc1}, {"kc2", kc2}, {"width", x}, {"height", y}});
        return;
    }
    case 69: {
        if (params.size() != 6)
            return fail("print needs kc1 kc2 x y");
        const int kc1 = params[2], kc2 = params[3], sx = params[4], sy = params[5];
        const auto it = p.Graphics().find({kc1, kc2});
        if (it == p.Graphics().end())
            return fail("no NV graphic under these key codes");
        if (sx < 1 || sx > 2 || sy < 1 || sy > 2)
            return fail("magnification must be 1 or 2");
        Emit(name, all,
             {{"fn", fn}, {"action", "print NV graphic"}, {"kc1", kc1}, {"kc2", kc2}, {"scaleX", sx}, {"scaleY", sy}});
        p.PrintGraphic(Magnify(it->second, sx, sy));
        return;
    }
    case 50:
        Emit(name, all, {{"fn", fn}, {"action", "print buffered graphic"}});
        if (!m_buffered.Empty())
            p.PrintGraphic(m_buffered);
        m_buffered = Bitmap();
        return;
    default:
        Emit(name, all, {{"fn", fn}, {"note", "not emulated; recorded"}});
        return;
    }
}

void Interpreter::PrintText(const std::string& ascii)
{
    for (char ch : ascii)
        m_printer.PutChar(static_cast<unsigned char>(ch));
    m_printer.LineFeed();
}

} // namespace quorlin::vprinter
