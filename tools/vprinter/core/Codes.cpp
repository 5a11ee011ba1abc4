#include "Codes.h"

#include "Symbols2D.h"

#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace quorlin::vprinter {

namespace {

struct BarcodeSystem {
    int m;
    const char* name;
    int zint;
    bool gs1 = false; // data with application identifiers
};

constexpr BarcodeSystem kSystems[] = {
    {65, "UPC-A", BARCODE_UPCA},
    {66, "UPC-E", BARCODE_UPCE},
    {67, "EAN13", BARCODE_EANX},
    {68, "EAN8", BARCODE_EANX},
    {69, "CODE39", BARCODE_CODE39},
    {70, "ITF", BARCODE_C25INTER},
    {71, "CODABAR", BARCODE_CODABAR},
    {72, "CODE93", BARCODE_CODE93},
    {73, "CODE128", BARCODE_CODE128},
    {74, "GS1-128", BARCODE_GS1_128, true},
    {75, "GS1 DataBar Omnidirectional", BARCODE_DBAR_OMN},
    {76, "GS1 DataBar Truncated", BARCODE_DBAR_OMN},
    {77, "GS1 DataBar Limited", BARCODE_DBAR_LTD},
    {78, "GS1 DataBar Expanded", BARCODE_DBAR_EXP, true},
};

const BarcodeSystem* FindSystem(int m)
{
    for (const auto& s : kSystems)
        if (s.m == m)
            return &s;
    return nullptr;
}

bool AllDigits(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool LengthIn(const std::string& s, std::initializer_list<std::size_t> allowed)
{
    return std::find(allowed.begin(), allowed.end(), s.size()) != allowed.end();
}

// Turns the printer's data into what the encoder expects, or sets an error.
std::string Prepare(int m, std::string data, BarcodeResult& result)
{
    auto bad = [&](const char* why) {
        result.error = why;
        return std::string();
    };
    switch (m) {
    case 65:
        if (!AllDigits(data) || !LengthIn(data, {11, 12}))
            return bad("UPC-A needs 11 or 12 digits");
        return data;
    case 66:
        if (!AllDigits(data) || !LengthIn(data, {6, 7, 8, 11, 12}))
            return bad("UPC-E needs 6, 7, 8, 11 or 12 digits");
        if (data.size() >= 11) {
            if (data[0] != '0')
                return bad("UPC-E needs number system 0");
            std::string six = SuppressZeros(data.substr(0, 11));
            if (six.empty()) {
                // The printer prints such numbers anyway: manufacturer digits and the last
                // product digit make the six symbol digits.
                six = data.substr(1, 5) + data[10];
                result.note = "UPC-A number not zero-suppressible";
            }
            return "0" + six;
        }
        return data;
    case 67:
        if (!AllDigits(data) || !LengthIn(data, {12, 13}))
            return bad("EAN13 needs 12 or 13 digits");
        return data;
    case 68:
        if (!AllDigits(data) || !LengthIn(data, {7, 8}))
            return bad("EAN8 needs 7 or 8 digits");
        return data;
    case 69:
        if (data.size() >= 2 && data.front() == '*' && data.back() == '*')
            data = data.substr(1, data.size() - 2);
        return data.empty() ? bad("CODE39 needs data") : data;
    case 70:
        if (!AllDigits(data) || data.empty() || data.size() % 2 != 0)
            return bad("ITF needs an even number of digits");
        return data;
    case 71:
        return data.size() < 2 ? bad("CODABAR needs start and stop characters") : data;
    case 72:
        return data.empty() ? bad("CODE93 needs data") : data;
    case 73: {
        // Code-set selections {A {B {C and the escaped brace {{; under {C each byte is a
        // pair of digits.
        std::string plain;
        bool setC = false;
        for (std::size_t i = 0; i < data.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            if (c == '{' && i + 1 < data.size()) {
                const char sel = data[++i];
                if (sel == '{')
                    plain += '{';
                else
                    setC = sel == 'C';
                continue;
            }
            if (setC) {
                if (c > 99)
                    return bad("CODE128 code set C byte above 99");
                plain += static_cast<char>('0' + c / 10);
                plain += static_cast<char>('0' + c % 10);
            } else {
                plain += static_cast<char>(c);
            }
        }
        return plain.empty() ? bad("CODE128 needs data") : plain;
    }
    case 74:
    case 78: {
        std::string error;
        data = Gs1Brackets(data, error);
        return error.empty() ? data : bad("GS1 data needs application identifiers in parentheses");
    }
    case 75:
    case 76:
    case 77:
        if (!AllDigits(data) || data.size() != 13)
            return bad("GS1 DataBar needs the 13 digits of the item number");
        return data;
    default:
        return bad("unknown barcode system");
    }
}

struct ZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

std::string SuppressZeros(const std::string& a)
{
    const std::string man = a.substr(1, 5);
    const std::string prod = a.substr(6, 5);
    if ((man[2] == '0' || man[2] == '1' || man[2] == '2') && man.substr(3) == "00" && prod.substr(0, 2) == "00")
        return man.substr(0, 2) + prod.substr(2, 3) + man[2];
    if (man.substr(3) == "00" && prod.substr(0, 3) == "000")
        return man.substr(0, 3) + prod.substr(3, 2) + "3";
    if (man[4] == '0' && prod.substr(0, 4) == "0000")
        return man.substr(0, 4) + prod[4] + "4";
    if (prod.substr(0, 4) == "0000" && prod[4] >= '5')
        return man + prod[4];
    return {};
}

const char* BarcodeName(int system)
{
    const auto* s = FindSystem(system);
    return s ? s->name : "unknown";
}

BarcodeResult DrawBarcode(int system, const std::string& data, int moduleWidth, int height)
{
    BarcodeResult result;
    const auto* sys = FindSystem(system);
    const std::string input = Prepare(system, data, result);
    if (!sys || !result.error.empty())
        return result;
    std::unique_ptr<zint_symbol, ZintDeleter> symbol(ZBarcode_Create());
    symbol->symbology = sys->zint;
    symbol->input_mode = sys->gs1 ? GS1_MODE : DATA_MODE;
    symbol->show_hrt = 0;
    symbol->scale = 0.5f; // one bitmap column per module
    symbol->height = 10;
    const int rc = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(input.data()),
                                              static_cast<int>(input.size()), 0);
    if (rc >= ZINT_ERROR) {
        result.error = symbol->errtxt;
        return result;
    }
    // Read the modules off the bitmap's top row: every bar starts there.
    const int columns = symbol->bitmap_width;
    result.bars = Bitmap(columns * moduleWidth, height);
    for (int c = 0; c < columns; ++c) {
        if (symbol->bitmap[static_cast<std::size_t>(c) * 3] != 0)
            continue;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < moduleWidth; ++x)
                result.bars.Set(c * moduleWidth + x, y);
    }
    // zint shows the data without start/stop characters; the printer's line shows them for
    // CODE39 and CODABAR as sent.
    result.text = reinterpret_cast<const char*>(symbol->text);
    if (system == 69)
        result.text = "*" + input + "*";
    else if (system == 71 || result.text.empty())
        result.text = input;
    return result;
}

QrResult DrawQr(const std::string& data, int moduleSize, int level)
{
    QrResult result;
    static constexpr QRecLevel kLevels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    if (data.empty()) {
        result.error = "no data stored";
        return result;
    }
    // The printer reads its stored text as a string and takes numeric, alphanumeric or byte mode
    // for each stretch of it, as libqrencode's string encoder does.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(data.c_str(), 0, kLevels[std::clamp(level, 0, 3)], QR_MODE_8, 1), &QRcode_free);
    if (!code) {
        result.error = "data does not fit a QR symbol";
        return result;
    }
    result.version = code->version;
    const int w = code->width;
    Bitmap modules(w, w);
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            modules.Set(x, y, (code->data[y * w + x] & 1) != 0);
    result.symbol = Magnify(modules, moduleSize, moduleSize);
    return result;
}

} // namespace quorlin::vprinter
