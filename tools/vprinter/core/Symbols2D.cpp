#include "Symbols2D.h"

#include "Codes.h"
#include "Font.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace quorlin::vprinter {

namespace {

using nlohmann::json;

struct ZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Zint = std::unique_ptr<zint_symbol, ZintDeleter>;

Zint NewSymbol(int symbology)
{
    Zint z(ZBarcode_Create());
    z->symbology = symbology;
    z->show_hrt = 0;
    return z;
}

// Encodes `data`; the zint error text, or nothing when it worked (warnings are fine).
std::optional<std::string> Encode(zint_symbol* z, const std::string& data)
{
    const int rc =
        ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    if (rc >= ZINT_ERROR)
        return std::string(z->errtxt[0] ? z->errtxt : "the data cannot be encoded");
    return std::nullopt;
}

bool NoData(const std::string& data, SymbolResult& result)
{
    if (data.empty())
        result.error = "no data stored";
    return data.empty();
}

bool Module(const zint_symbol* z, int row, int column)
{
    return ((z->encoded_data[row][column >> 3] >> (column & 7)) & 1) != 0;
}

// The encoded rows, each module `moduleWidth` dots wide. A row's height is its zint height (in
// modules) times `rowUnit` dots; rows of no fixed height share what is left of the symbol's.
// `rowHeight` > 0 makes every row that many dots instead (PDF417).
Bitmap Rows(const zint_symbol* z, int moduleWidth, int rowUnit, int rowHeight = 0)
{
    float fixed = 0;
    int shared = 0;
    for (int r = 0; r < z->rows; ++r) {
        fixed += z->row_height[r];
        shared += z->row_height[r] <= 0 ? 1 : 0;
    }
    const float rest = shared > 0 ? std::max(1.0f, (z->height - fixed) / static_cast<float>(shared)) : 0;
    std::vector<int> heights;
    int total = 0;
    for (int r = 0; r < z->rows; ++r) {
        const float modules = z->row_height[r] > 0 ? z->row_height[r] : rest;
        heights.push_back(rowHeight > 0 ? rowHeight
                                        : std::max(1, static_cast<int>(modules * static_cast<float>(rowUnit) + 0.5f)));
        total += heights.back();
    }
    Bitmap out(z->width * moduleWidth, total);
    int y = 0;
    for (int r = 0; r < z->rows; ++r) {
        for (int c = 0; c < z->width; ++c)
            if (Module(z, r, c))
                for (int dy = 0; dy < heights[static_cast<std::size_t>(r)]; ++dy)
                    for (int dx = 0; dx < moduleWidth; ++dx)
                        out.Set(c * moduleWidth + dx, y + dy);
        y += heights[static_cast<std::size_t>(r)];
    }
    return out;
}

Bitmap Rotate90(const Bitmap& b)
{
    Bitmap out(b.height, b.width);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            out.Set(b.height - 1 - y, x, b.Get(x, y));
    return out;
}

// PDF417 error correction by ratio: the level whose codeword count covers n x 10 % of the data
// codewords, as the printer's table gives it.
int LevelForRatio(int dataCodewords, int ratio)
{
    const int wanted = (dataCodewords * ratio + 5) / 10;
    static constexpr std::array<int, 7> kUpTo{3, 10, 20, 45, 100, 200, 400};
    for (std::size_t i = 0; i < kUpTo.size(); ++i)
        if (wanted <= kUpTo[i])
            return static_cast<int>(i) + 1;
    return 8;
}

SymbolResult Pdf417(const SymbolSettings& s)
{
    SymbolResult result;
    if (NoData(s.pdfData, result))
        return result;
    const int symbology = s.pdfTruncated ? BARCODE_PDF417COMP : BARCODE_PDF417;
    auto encode = [&](int level) {
        Zint z = NewSymbol(symbology);
        z->option_1 = level;
        z->option_2 = s.pdfColumns;
        z->option_3 = s.pdfRows;
        if (auto error = Encode(z.get(), s.pdfData)) {
            result.error = *error;
            return Zint();
        }
        return z;
    };
    int level = s.pdfCorrection;
    if (s.pdfByRatio) {
        // The data codewords are what a level-0 symbol holds besides its two correction words.
        const Zint probe = encode(0);
        if (!probe)
            return result;
        const int columns = (probe->width - (s.pdfTruncated ? 35 : 69)) / 17;
        level = LevelForRatio(std::max(1, probe->rows * columns - 2), s.pdfCorrection);
    }
    const Zint z = encode(level);
    if (!z)
        return result;
    result.symbol = Rows(z.get(), s.pdfModule, 1, s.pdfModule * s.pdfRowHeight);
    result.info = {{"rows", z->rows}, {"level", level}};
    return result;
}

// Modes 2 and 3 carry the structured carrier message "[)>" RS "01" GS yy postcode GS country GS
// class GS ..., which zint takes as its primary message.
SymbolResult MaxiCode(const SymbolSettings& s)
{
    SymbolResult result;
    if (NoData(s.maxiData, result))
        return result;
    Zint z = NewSymbol(BARCODE_MAXICODE);
    z->option_1 = s.maxiMode;
    std::string data = s.maxiData;
    if (s.maxiMode <= 3) {
        static const std::string kHeader = "[)>\x1e"
                                           "01\x1d";
        std::vector<std::string> fields;
        if (data.compare(0, kHeader.size(), kHeader) == 0 && data.size() > kHeader.size() + 2) {
            // The postcode follows the two year digits directly, the country and class each a GS.
            std::size_t at = kHeader.size() + 2;
            for (int i = 0; i < 3 && at <= data.size(); ++i) {
                const std::size_t end = std::min(data.find('\x1d', at), data.size());
                fields.push_back(data.substr(at, end - at));
                at = end + 1;
            }
            if (fields.size() == 3 && at <= data.size()) {
                const std::string primary = fields[0] + fields[1] + fields[2];
                std::snprintf(z->primary, sizeof z->primary, "%s", primary.c_str());
                data = data.substr(0, kHeader.size() + 2) + data.substr(at);
            } else {
                fields.clear();
            }
        }
        if (fields.size() != 3) {
            result.error = "modes 2 and 3 need a structured carrier message";
            return result;
        }
    }
    if (auto error = Encode(z.get(), data)) {
        result.error = *error;
        return result;
    }
    // MaxiCode has one size, about 28 mm across: zint draws its hexagons at that size.
    z->scale = 0.75f;
    if (ZBarcode_Buffer(z.get(), 0) >= ZINT_ERROR) {
        result.error = z->errtxt;
        return result;
    }
    result.symbol = Bitmap(z->bitmap_width, z->bitmap_height);
    for (int y = 0; y < z->bitmap_height; ++y)
        for (int x = 0; x < z->bitmap_width; ++x)
            if (z->bitmap[(static_cast<std::size_t>(y) * z->bitmap_width + x) * 3] < 128)
                result.symbol.Set(x, y);
    result.info = {{"mode", s.maxiMode}};
    return result;
}

// Segment pairs per row of an Expanded Stacked symbol no wider than `maxWidth` dots: each pair
// is 49 modules, the row's guards 4.
int ExpandedColumns(int maxWidth, int module)
{
    return std::clamp((maxWidth / module - 4) / 49, 1, 11);
}

bool IsDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

SymbolResult DataBar(const SymbolSettings& s, int areaWidth)
{
    SymbolResult result;
    int symbology = 0;
    std::string data = s.barData;
    switch (s.barType) {
    case 72:
    case 73:
        symbology = s.barType == 72 ? BARCODE_DBAR_STK : BARCODE_DBAR_OMNSTK;
        if (!IsDigits(data) || data.size() != 13) {
            result.error = "GS1 DataBar needs the 13 digits of the item number";
            return result;
        }
        break;
    case 76:
        symbology = BARCODE_DBAR_EXPSTK;
        data = Gs1Brackets(data, result.error);
        if (!result.error.empty())
            return result;
        break;
    default:
        result.error = "no GS1 DataBar data stored";
        return result;
    }
    Zint z = NewSymbol(symbology);
    if (symbology == BARCODE_DBAR_EXPSTK) {
        z->input_mode = GS1_MODE;
        z->option_2 = ExpandedColumns(s.barMaxWidth > 0 ? s.barMaxWidth : areaWidth, s.barModule);
    }
    if (auto error = Encode(z.get(), data)) {
        result.error = *error;
        return result;
    }
    result.symbol = Rows(z.get(), s.barModule, s.barModule);
    result.info = {{"rows", z->rows}};
    return result;
}

struct LinearType {
    int b;
    int symbology;
    bool gs1;
};

constexpr LinearType kLinearTypes[] = {
    {65, BARCODE_EANX_CC, false},     {66, BARCODE_EANX_CC, false},     {67, BARCODE_UPCA_CC, false},
    {68, BARCODE_UPCE_CC, false},     {69, BARCODE_UPCE_CC, false},     {70, BARCODE_DBAR_OMN_CC, false},
    {71, BARCODE_DBAR_OMN_CC, false}, {72, BARCODE_DBAR_STK_CC, false}, {73, BARCODE_DBAR_OMNSTK_CC, false},
    {74, BARCODE_DBAR_LTD_CC, false}, {75, BARCODE_DBAR_EXP_CC, true},  {76, BARCODE_DBAR_EXPSTK_CC, true},
    {77, BARCODE_GS1_128_CC, true},
};

// The linear element's data as zint takes it, or an error.
std::string LinearData(int b, const std::string& data, std::string& error)
{
    const auto digits = [&](std::initializer_list<std::size_t> lengths, const char* why) {
        if (!IsDigits(data) || std::find(lengths.begin(), lengths.end(), data.size()) == lengths.end())
            error = why;
        return data;
    };
    switch (b) {
    case 65:
        return digits({7}, "EAN8 needs 7 digits");
    case 66:
        return digits({12}, "EAN13 needs 12 digits");
    case 67:
        return digits({11}, "UPC-A needs 11 digits");
    case 68:
        return "0" + digits({6}, "UPC-E needs 6 digits");
    case 69: {
        digits({11}, "UPC-E needs 11 digits starting with 0");
        const std::string six = error.empty() && data[0] == '0' ? SuppressZeros(data) : std::string();
        if (six.empty() && error.empty())
            error = "UPC-A number not zero-suppressible";
        return "0" + six;
    }
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
        return digits({13}, "GS1 DataBar needs the 13 digits of the item number");
    default:
        return Gs1Brackets(data, error);
    }
}

SymbolResult Composite(const SymbolSettings& s, int areaWidth)
{
    SymbolResult result;
    const auto* type = std::find_if(std::begin(kLinearTypes), std::end(kLinearTypes),
                                    [&](const LinearType& t) { return t.b == s.compLinearType; });
    if (type == std::end(kLinearTypes) || s.comp2dType == 0) {
        result.error = "a composite symbol needs both its linear and its 2D element";
        return result;
    }
    if (s.comp2dType == 66 && s.compLinearType != 77) {
        result.error = "CC-C goes only with GS1-128";
        return result;
    }
    const std::string linear = LinearData(s.compLinearType, s.compLinear, result.error);
    if (!result.error.empty())
        return result;
    const std::string twoD = Gs1Brackets(s.comp2d, result.error);
    if (!result.error.empty())
        return result;
    Zint z = NewSymbol(type->symbology);
    z->input_mode = GS1_MODE;
    z->option_1 = s.comp2dType == 66 ? 3 : 0;
    if (type->symbology == BARCODE_DBAR_EXPSTK_CC)
        z->option_2 = ExpandedColumns(s.compMaxWidth > 0 ? s.compMaxWidth : areaWidth, s.compModule);
    if (s.compLinearType == 71)
        z->height = 13; // GS1 DataBar Truncated
    if (linear.size() >= sizeof z->primary) {
        result.error = "linear element too long";
        return result;
    }
    std::snprintf(z->primary, sizeof z->primary, "%s", linear.c_str());
    if (auto error = Encode(z.get(), twoD)) {
        result.error = *error;
        return result;
    }
    Bitmap symbol = Rows(z.get(), s.compModule, s.compModule);
    if (s.compHri != 0) {
        const Bitmap hri = HriLine(reinterpret_cast<const char*>(z->text), s.compHri == 2);
        Bitmap both(std::max(symbol.width, hri.width), symbol.height + 4 + hri.height);
        Overlay(both, symbol, (both.width - symbol.width) / 2, 0);
        Overlay(both, hri, (both.width - hri.width) / 2, symbol.height + 4);
        symbol = std::move(both);
    }
    result.symbol = std::move(symbol);
    result.info = {{"rows", z->rows}, {"component", z->option_1 == 3 ? "CC-C" : "CC-A/B"}};
    return result;
}

// zint's Aztec sizes: 1-4 compact with that many layers, 5-36 full-range with 1-32 layers.
SymbolResult Aztec(const SymbolSettings& s)
{
    SymbolResult result;
    // zint offers four correction levels: more than 10, 23, 36 or 50 % of the symbol.
    if (NoData(s.aztecData, result))
        return result;
    const int level = s.aztecCorrection <= 10 ? 1 : s.aztecCorrection <= 23 ? 2 : s.aztecCorrection <= 36 ? 3 : 4;
    const int first = s.aztecCompact ? 1 : 5;
    const int last = s.aztecCompact ? 4 : 36;
    const int fixed = s.aztecLayers > 0 ? first + s.aztecLayers - 1 : 0;
    if (fixed > last) {
        result.error = "more data layers than the symbol type has";
        return result;
    }
    // Automatic layers: the smallest symbol of the chosen type that holds the data.
    for (int size = fixed > 0 ? fixed : first; size <= (fixed > 0 ? fixed : last); ++size) {
        Zint z = NewSymbol(BARCODE_AZTEC);
        z->option_1 = level;
        z->option_2 = size;
        if (auto error = Encode(z.get(), s.aztecData)) {
            result.error = *error;
            continue;
        }
        result.error.clear();
        result.symbol = Rows(z.get(), s.aztecModule, s.aztecModule);
        result.info = {{"layers", size - first + 1}, {"compact", s.aztecCompact}};
        return result;
    }
    return result;
}

// zint's DataMatrix sizes by rows x columns: 1-24 the squares, 25-30 the rectangles.
constexpr std::array<std::pair<int, int>, 30> kMatrixSizes{{
    {10, 10},   {12, 12},   {14, 14},   {16, 16},   {18, 18}, {20, 20}, {22, 22}, {24, 24}, {26, 26}, {32, 32},
    {36, 36},   {40, 40},   {44, 44},   {48, 48},   {52, 52}, {64, 64}, {72, 72}, {80, 80}, {88, 88}, {96, 96},
    {104, 104}, {120, 120}, {132, 132}, {144, 144}, {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36}, {16, 48},
}};

// The printer numbers a rectangle's short side as its columns (8 x 18 is 8 columns and 18 rows):
// it prints rectangles upright, the long side along the paper.
SymbolResult DataMatrix(const SymbolSettings& s)
{
    SymbolResult result;
    if (NoData(s.dmData, result))
        return result;
    // The smallest square that holds the data is zint's own choice.
    std::vector<int> sizes;
    const bool automatic = !s.dmRectangle && s.dmColumns == 0 && s.dmRows == 0;
    if (automatic)
        sizes.push_back(0);
    for (std::size_t i = 0; i < kMatrixSizes.size() && !automatic; ++i) {
        const auto [shortSide, longSide] = kMatrixSizes[i];
        const bool rectangle = shortSide != longSide;
        if (rectangle == s.dmRectangle && (s.dmColumns == 0 || s.dmColumns == shortSide) &&
            (s.dmRows == 0 || s.dmRows == longSide))
            sizes.push_back(static_cast<int>(i) + 1);
    }
    if (sizes.empty())
        result.error = "no DataMatrix symbol has these columns and rows";
    for (const int size : sizes) {
        Zint z = NewSymbol(BARCODE_DATAMATRIX);
        z->option_2 = size;
        z->option_3 = DM_SQUARE;
        if (auto error = Encode(z.get(), s.dmData)) {
            result.error = *error;
            continue;
        }
        const Bitmap drawn = Rows(z.get(), s.dmModule, s.dmModule);
        result.error.clear();
        result.symbol = s.dmRectangle ? Rotate90(drawn) : drawn;
        result.info = {{"columns", s.dmRectangle ? z->rows : z->width}, {"rows", s.dmRectangle ? z->width : z->rows}};
        return result;
    }
    return result;
}

} // namespace

const char* SymbolName(Symbol symbol)
{
    switch (symbol) {
    case Symbol::Pdf417:
        return "PDF417";
    case Symbol::MaxiCode:
        return "MaxiCode";
    case Symbol::DataBar:
        return "GS1 DataBar";
    case Symbol::Composite:
        return "Composite";
    case Symbol::Aztec:
        return "Aztec";
    case Symbol::DataMatrix:
        return "DataMatrix";
    }
    return "?";
}

namespace {

// Application identifiers written without parentheses: the identifier's length and, for the
// element strings of predefined length, the whole string's, by the identifier's first two digits.
int IdentifierLength(int prefix)
{
    static constexpr int kThree[] = {23, 24, 25, 40, 41, 42, 71};
    static constexpr int kFour[] = {31, 32, 33, 34, 35, 36, 39, 43, 70, 72, 80, 81, 82};
    if (std::find(std::begin(kFour), std::end(kFour), prefix) != std::end(kFour))
        return 4;
    return std::find(std::begin(kThree), std::end(kThree), prefix) != std::end(kThree) ? 3 : 2;
}

int PredefinedLength(int prefix)
{
    static constexpr std::pair<int, int> kLengths[] = {
        {0, 20}, {1, 16}, {2, 16}, {3, 16}, {4, 18},  {11, 8},  {12, 8},  {13, 8},  {14, 8},  {15, 8},  {16, 8},
        {17, 8}, {18, 8}, {19, 8}, {20, 4}, {31, 10}, {32, 10}, {33, 10}, {34, 10}, {35, 10}, {36, 10}, {41, 16}};
    for (const auto& [p, length] : kLengths)
        if (p == prefix)
            return length;
    return 0;
}

// "0109501101530003" "{1" "10AB12" to "(01)09501101530003(10)AB12".
std::string WithParentheses(const std::string& data)
{
    std::string out;
    std::size_t at = 0;
    while (at + 2 <= data.size()) {
        if (!std::isdigit(static_cast<unsigned char>(data[at])) ||
            !std::isdigit(static_cast<unsigned char>(data[at + 1])))
            return {};
        const int prefix = (data[at] - '0') * 10 + (data[at + 1] - '0');
        const std::size_t idLength = static_cast<std::size_t>(IdentifierLength(prefix));
        const std::size_t fixed = static_cast<std::size_t>(PredefinedLength(prefix));
        std::size_t end = fixed > 0 ? std::min(at + fixed, data.size()) : std::min(data.find("{1", at), data.size());
        if (at + idLength > end)
            return {};
        out += "(" + data.substr(at, idLength) + ")" + data.substr(at + idLength, end - at - idLength);
        at = data.compare(end, 2, "{1") == 0 ? end + 2 : end;
    }
    return at == data.size() ? out : std::string();
}

} // namespace

std::string Gs1Brackets(const std::string& given, std::string& error)
{
    // The printer takes the identifiers with or without their parentheses.
    const std::string data = !given.empty() && given[0] == '(' ? given : WithParentheses(given);
    if (data.empty()) {
        error = "GS1 data needs application identifiers in parentheses";
        return {};
    }
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '{' && i + 1 < data.size()) {
            const char next = data[++i];
            if (next != '1') // FNC1: zint puts separators where the identifiers need them
                out += next;
        } else if (c == '(' || c == ')') {
            out += c == '(' ? '[' : ']';
        } else if (c != '*') {
            out += c;
        }
    }
    return out;
}

Bitmap HriLine(const std::string& text, bool fontB)
{
    const int w = fontB ? 9 : 12;
    const int h = fontB ? 17 : 24;
    Bitmap line(static_cast<int>(text.size()) * w, text.empty() ? 0 : h);
    int x = 0;
    for (const char ch : text) {
        Overlay(line, Resize(Font::Default().Glyph(static_cast<unsigned char>(ch)), w, h), x, 0);
        x += w;
    }
    return line;
}

SymbolResult DrawSymbol(Symbol symbol, const SymbolSettings& settings, int areaWidth)
{
    SymbolResult result;
    switch (symbol) {
    case Symbol::Pdf417:
        result = Pdf417(settings);
        break;
    case Symbol::MaxiCode:
        result = MaxiCode(settings);
        break;
    case Symbol::DataBar:
        result = DataBar(settings, areaWidth);
        break;
    case Symbol::Composite:
        result = Composite(settings, areaWidth);
        break;
    case Symbol::Aztec:
        result = Aztec(settings);
        break;
    case Symbol::DataMatrix:
        result = DataMatrix(settings);
        break;
    }
    if (result.error.empty() && result.symbol.width > areaWidth) {
        result.error = "symbol wider than the print area; not printed";
        result.info["width"] = result.symbol.width;
        result.symbol = Bitmap();
    }
    return result;
}

} // namespace quorlin::vprinter
