#pragma once

#include <qrencode.h>

#include <cstring>
#include <memory>
#include <string>

// A QR symbol as the printer makes it from the text it stores: the text up to its terminating
// zero, split into numeric, alphanumeric and byte segments where that saves room (libqrencode's
// reading of a string), or all in byte mode when only that fits.
namespace quorlin::commands {

struct QrCodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrSymbol = std::unique_ptr<QRcode, QrCodeFree>;

// The smallest symbol of `level` that holds `text`; null when even version 40 cannot.
inline QrSymbol EncodeQrSymbol(const std::string& text, QRecLevel level)
{
    if (QrSymbol code{QRcode_encodeString(text.c_str(), 0, level, QR_MODE_8, 1)})
        return code;
    return QrSymbol{QRcode_encodeData(static_cast<int>(std::strlen(text.c_str())),
                                      reinterpret_cast<const unsigned char*>(text.c_str()), 0, level)};
}

} // namespace quorlin::commands
