#pragma once

#include "Bitmap.h"

#include <string>

namespace quorlin::vprinter {

// Barcode systems of GS k, by the value of m in the form that carries a length byte
// (65 UPC-A ... 73 CODE128, 74 GS1-128, 75-78 GS1 DataBar); the NUL-terminated form's 0 ... 6 map
// onto 65 ... 71.
struct BarcodeResult {
    Bitmap bars;      // one row of modules drawn `moduleWidth` dots wide and `height` tall
    std::string text; // the human-readable line, check digit included
    std::string error;
    std::string note;
};
BarcodeResult DrawBarcode(int system, const std::string& data, int moduleWidth, int height);
const char* BarcodeName(int system);

// UPC-A data (11 digits, number system first) to the six UPC-E digits by the zero-suppression
// rules; empty when the number cannot be suppressed.
std::string SuppressZeros(const std::string& upcA);

struct QrResult {
    Bitmap symbol;
    int version = 0;
    std::string error;
};
// level: 0 L, 1 M, 2 Q, 3 H. moduleSize: dots per module.
QrResult DrawQr(const std::string& data, int moduleSize, int level);

} // namespace quorlin::vprinter
