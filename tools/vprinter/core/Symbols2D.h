#pragma once

#include "Bitmap.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quorlin::vprinter {

// The two-dimensional symbols of GS ( k besides QR, by their cn, and what the printer keeps for
// each until ESC @: the settings of the setting functions and the data of the store function.
enum class Symbol { Pdf417 = 48, MaxiCode = 50, DataBar = 51, Composite = 52, Aztec = 53, DataMatrix = 54 };

const char* SymbolName(Symbol symbol);

struct SymbolSettings {
    // PDF417: data columns and rows (0 automatic), module width in dots, row height in module
    // widths, error correction by level (0-8) or by ratio (n x 10 % of the data codewords).
    int pdfColumns = 0;
    int pdfRows = 0;
    int pdfModule = 3;
    int pdfRowHeight = 3;
    bool pdfByRatio = true;
    int pdfCorrection = 1;
    bool pdfTruncated = false;
    std::string pdfData;

    int maxiMode = 2; // MaxiCode mode 2 to 6
    std::string maxiData;

    // GS1 DataBar: module width, the widest Expanded Stacked row in dots (0: the print area),
    // and the stored type (72 Stacked, 73 Stacked Omnidirectional, 76 Expanded Stacked).
    int barModule = 2;
    int barMaxWidth = 0;
    int barType = 0;
    std::string barData;

    // Composite: module width, the widest Expanded Stacked row, HRI font (0 none, 1 A, 2 B),
    // the linear element (type 65-77) and the 2D element (65 CC-A/B chosen by size, 66 CC-C).
    int compModule = 2;
    int compMaxWidth = 0;
    int compHri = 0;
    int compLinearType = 0;
    std::string compLinear;
    int comp2dType = 0;
    std::string comp2d;

    // Aztec: full-range or compact, data layers (0 automatic), module size, error correction in %.
    bool aztecCompact = false;
    int aztecLayers = 0;
    int aztecModule = 3;
    int aztecCorrection = 23;
    std::string aztecData;

    // DataMatrix: square or rectangle, columns and rows (0 automatic), module size.
    bool dmRectangle = false;
    int dmColumns = 0;
    int dmRows = 0;
    int dmModule = 3;
    std::string dmData;
};

struct SymbolResult {
    Bitmap symbol;       // in printer dots, modules at the sizes set
    std::string error;   // why nothing can be printed
    nlohmann::json info; // what the encoder chose (rows, columns, layers, ...)
};

// Encodes the stored data of `symbol` with its settings through zint. `areaWidth` is the print
// area, which bounds the automatic row width of the stacked symbols; a symbol wider than the
// area is an error, as the printer does not print it.
SymbolResult DrawSymbol(Symbol symbol, const SymbolSettings& settings, int areaWidth);

// The human-readable line under a barcode, in font A (12 x 24) or B (9 x 17).
Bitmap HriLine(const std::string& text, bool fontB);

// The GS1 data of a printer (application identifiers in parentheses or, without them, separated
// by FNC1 "{1" after a field of no predefined length; an escaped "{(" "{)" "{*" "{{" and "*"
// skipped) in the bracketed form zint takes; empty with `error` set when the data is not of that
// form.
std::string Gs1Brackets(const std::string& data, std::string& error);

} // namespace quorlin::vprinter
