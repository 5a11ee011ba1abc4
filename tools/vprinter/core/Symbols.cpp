// GS ( k for the two-dimensional symbols besides QR: the setting functions, the store function
// (80), the print function (81) and the size information (82) of PDF417, MaxiCode, GS1 DataBar,
// Composite, Aztec and DataMatrix. A setting out of its range is ignored, as on the printer.
#include "Interpreter.h"

#include "Symbols2D.h"

#include <string>

namespace quorlin::vprinter {

using nlohmann::json;

namespace {

bool In(int n, int low, int high)
{
    return n >= low && n <= high;
}

// One setting of a symbol: the phrase the preview shows (its first %s the symbol's name), its
// further arguments, or why it was ignored.
struct Setting {
    Setting() = default;
    Setting(std::string p, json a = json::array(), std::string e = {})
        : phrase(std::move(p)), args(std::move(a)), error(std::move(e))
    {
    }
    std::string phrase;
    json args = json::array();
    std::string error;
};

Setting Ignored(const char* why)
{
    return {{}, json::array(), why};
}

Setting Pdf417Setting(SymbolSettings& s, int fn, std::span<const std::uint8_t> p)
{
    const int n = p.empty() ? -1 : p[0];
    switch (fn) {
    case 65:
        if (!In(n, 0, 30))
            return Ignored("columns out of range");
        s.pdfColumns = n;
        return n == 0 ? Setting{"%s columns automatic"} : Setting{"%s columns %s", json::array({n})};
    case 66:
        if (n != 0 && !In(n, 3, 90))
            return Ignored("rows out of range");
        s.pdfRows = n;
        return n == 0 ? Setting{"%s rows automatic"} : Setting{"%s rows %s", json::array({n})};
    case 67:
        if (!In(n, 2, 8))
            return Ignored("module width out of range");
        s.pdfModule = n;
        return {"%s module %s dots", json::array({n})};
    case 68:
        if (!In(n, 2, 8))
            return Ignored("row height out of range");
        s.pdfRowHeight = n;
        return {"%s row height %s modules", json::array({n})};
    case 69: {
        const int v = p.size() == 2 ? p[1] : -1;
        if (n == 48 && In(v, 48, 56)) {
            s.pdfByRatio = false;
            s.pdfCorrection = v - 48;
            return {"%s error correction level %s", json::array({v - 48})};
        }
        if (n == 49 && In(v, 1, 40)) {
            s.pdfByRatio = true;
            s.pdfCorrection = v;
            return {"%s error correction %s percent of the data", json::array({v * 10})};
        }
        return Ignored("error correction out of range");
    }
    case 70:
        if (!In(Digit(n), 0, 1))
            return Ignored("unknown option");
        s.pdfTruncated = Digit(n) == 1;
        return {s.pdfTruncated ? "%s truncated" : "%s standard"};
    default:
        return Ignored("unknown function");
    }
}

Setting MaxiCodeSetting(SymbolSettings& s, int fn, std::span<const std::uint8_t> p)
{
    const int n = p.empty() ? -1 : p[0];
    if (fn != 65)
        return Ignored("unknown function");
    if (!In(n, 50, 54))
        return Ignored("mode out of range");
    s.maxiMode = n - 48;
    return {"%s mode %s", json::array({s.maxiMode})};
}

// Module width (67) and the widest Expanded Stacked row (71), shared by GS1 DataBar and Composite.
Setting BarSetting(int& module, int& maxWidth, int fn, std::span<const std::uint8_t> p)
{
    if (fn == 67) {
        const int n = p.empty() ? -1 : p[0];
        if (!In(n, 2, 8))
            return Ignored("module width out of range");
        module = n;
        return {"%s module %s dots", json::array({n})};
    }
    if (p.size() != 2)
        return Ignored("unknown function");
    const int dots = p[0] | (p[1] << 8);
    if (dots < 106)
        return Ignored("maximum width out of range");
    maxWidth = dots;
    return {"%s maximum width %s dots", json::array({dots})};
}

Setting CompositeSetting(SymbolSettings& s, int fn, std::span<const std::uint8_t> p)
{
    if (fn != 72)
        return fn == 67 || fn == 71 ? BarSetting(s.compModule, s.compMaxWidth, fn, p) : Ignored("unknown function");
    const int n = p.empty() ? -1 : Digit(p[0]);
    if (!In(n, 0, 2))
        return Ignored("HRI font out of range");
    s.compHri = n;
    return n == 0 ? Setting{"%s without HRI"} : Setting{n == 1 ? "%s HRI in font A" : "%s HRI in font B"};
}

Setting AztecSetting(SymbolSettings& s, int fn, std::span<const std::uint8_t> p)
{
    const int n = p.empty() ? -1 : p[0];
    switch (fn) {
    case 48: {
        const int layers = p.size() == 2 ? p[1] : -1;
        const bool compact = Digit(n) == 1;
        if (!In(Digit(n), 0, 1) || !In(layers, 0, compact ? 4 : 32))
            return Ignored("mode or layers out of range");
        s.aztecCompact = compact;
        s.aztecLayers = layers;
        if (layers == 0)
            return {compact ? "%s compact, layers automatic" : "%s full-range, layers automatic"};
        return {compact ? "%s compact, %s layers" : "%s full-range, %s layers", json::array({layers})};
    }
    case 51:
        if (!In(n, 2, 16))
            return Ignored("module size out of range");
        s.aztecModule = n;
        return {"%s module %s dots", json::array({n})};
    case 69:
        if (!In(n, 5, 95))
            return Ignored("error correction out of range");
        s.aztecCorrection = n;
        return {"%s error correction %s percent", json::array({n})};
    default:
        return Ignored("unknown function");
    }
}

Setting DataMatrixSetting(SymbolSettings& s, int fn, std::span<const std::uint8_t> p)
{
    const int n = p.empty() ? -1 : p[0];
    if (fn == 67) {
        if (!In(n, 2, 16))
            return Ignored("module size out of range");
        s.dmModule = n;
        return {"%s module %s dots", json::array({n})};
    }
    if (fn != 66 || p.size() != 3 || !In(Digit(n), 0, 1))
        return Ignored("unknown function");
    // The sizes themselves are checked when the symbol is made.
    s.dmRectangle = Digit(n) == 1;
    s.dmColumns = p[1];
    s.dmRows = p[2];
    if (s.dmColumns == 0 && s.dmRows == 0)
        return {s.dmRectangle ? "%s rectangle, size automatic" : "%s square, size automatic"};
    return {s.dmRectangle ? "%s rectangle, %s × %s modules" : "%s square, %s × %s modules", json::array({p[1], p[2]})};
}

// Stores the data of fn 80 (after m = 48); false with `error` set when it is not taken.
bool Store(Symbol symbol, SymbolSettings& s, std::span<const std::uint8_t> p, json& fields)
{
    auto text = [](std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); };
    auto fail = [&](const char* why) {
        fields["error"] = why;
        return false;
    };
    switch (symbol) {
    case Symbol::Pdf417:
        s.pdfData = text(p);
        break;
    case Symbol::MaxiCode:
        s.maxiData = text(p);
        break;
    case Symbol::Aztec:
        s.aztecData = text(p);
        break;
    case Symbol::DataMatrix:
        s.dmData = text(p);
        break;
    case Symbol::DataBar:
        if (p.empty() || (p[0] != 72 && p[0] != 73 && p[0] != 76))
            return fail("unknown GS1 DataBar type");
        s.barType = p[0];
        s.barData = text(p.subspan(1));
        fields["type"] = p[0];
        break;
    case Symbol::Composite: {
        if (p.size() < 2 || !In(p[0], 48, 49) || (p[0] == 48 && !In(p[1], 65, 77)) || (p[0] == 49 && !In(p[1], 65, 66)))
            return fail("unknown composite element");
        const bool linear = p[0] == 48;
        (linear ? s.compLinearType : s.comp2dType) = p[1];
        (linear ? s.compLinear : s.comp2d) = text(p.subspan(2));
        fields["type"] = p[1];
        fields["phrase"] = linear ? "%s linear element %s" : "%s 2D element %s";
        fields["data"] = text(p.subspan(2));
        return true;
    }
    }
    fields["phrase"] = "%s data %s";
    fields["data"] = text(symbol == Symbol::DataBar ? p.subspan(1) : p);
    return true;
}

// The answer of fn 82: "7/" width US height US "1" US printable ("0", or "1" when not) NUL.
std::vector<std::uint8_t> SizeAnswer(const SymbolResult& drawn)
{
    const bool ok = drawn.error.empty();
    const std::string text = "7/" + std::to_string(ok ? drawn.symbol.width : 0) + "\x1f" +
                             std::to_string(ok ? drawn.symbol.height : 0) + "\x1f" + "1\x1f" + (ok ? "0" : "1");
    std::vector<std::uint8_t> answer(text.begin(), text.end());
    answer.push_back(0);
    return answer;
}

} // namespace

void Interpreter::SymbolFunction(Bytes raw, int cn, int fn)
{
    auto& p = m_printer;
    auto& s = p.Mode().symbols;
    const auto symbol = static_cast<Symbol>(cn);
    const Bytes params = raw.subspan(7);
    json fields = {{"symbol", SymbolName(symbol)}, {"fn", fn}};
    if (fn >= 80 && fn <= 82 && (params.empty() || params[0] != 48)) {
        fields["error"] = "m must be 48";
        Emit("GS ( k", raw, fields);
        return;
    }
    if (fn == 80) {
        Store(symbol, s, params.subspan(1), fields);
        Emit("GS ( k", raw, fields);
        return;
    }
    if (fn == 81 || fn == 82) {
        const SymbolResult drawn = DrawSymbol(symbol, s, p.AreaWidth());
        for (const auto& [key, value] : drawn.info.items())
            fields[key] = value;
        if (fn == 82) {
            auto answer = SizeAnswer(drawn);
            fields["phrase"] = "%s size information";
            fields["reply"] = HexBytes(answer);
            Emit("GS ( k", raw, fields);
            Reply(std::move(answer));
            return;
        }
        if (!drawn.error.empty()) {
            fields["error"] = drawn.error;
            Emit("GS ( k", raw, fields);
            return;
        }
        fields["phrase"] = "print %s symbol, %s × %s dots";
        fields["args"] = {drawn.symbol.width, drawn.symbol.height};
        Emit("GS ( k", raw, fields);
        p.PrintGraphic(drawn.symbol);
        return;
    }
    Setting setting;
    switch (symbol) {
    case Symbol::Pdf417:
        setting = Pdf417Setting(s, fn, params);
        break;
    case Symbol::MaxiCode:
        setting = MaxiCodeSetting(s, fn, params);
        break;
    case Symbol::DataBar:
        setting =
            fn == 67 || fn == 71 ? BarSetting(s.barModule, s.barMaxWidth, fn, params) : Ignored("unknown function");
        break;
    case Symbol::Composite:
        setting = CompositeSetting(s, fn, params);
        break;
    case Symbol::Aztec:
        setting = AztecSetting(s, fn, params);
        break;
    case Symbol::DataMatrix:
        setting = DataMatrixSetting(s, fn, params);
        break;
    }
    if (!setting.error.empty()) {
        fields["error"] = setting.error;
    } else {
        fields["phrase"] = setting.phrase;
        fields["args"] = setting.args;
    }
    Emit("GS ( k", raw, fields);
}

} // namespace quorlin::vprinter
