#pragma once

// The C interface of the QR preview library libEnCodeQr.so (plugins/encodeqr), loaded at run time
// for each preview. Nothing thrown ever leaves it.
extern "C" {

// Names the settings file whose section "QR" holds "ECCLevel" ("7%", "15%", "25%", "30%"; "25%"
// when missing) and "Scale" (dots per module, 1 to 16; 2 when missing). The path is taken as it is.
// Returns 0, or 1 for a null path.
using SetQrConFileFn = int (*)(const char* settingsFile);

// Draws the QR symbol of `text` (zero-terminated printer bytes; NULL: the bytes of "temp.txt" in
// the cache folder up to their first zero) into "TempQr.bmp" in the cache folder, a one-bit
// Windows bitmap with a quiet zone of four modules. Returns the bitmap's full path, valid until
// the next call or until the library is unloaded, or NULL when no symbol could be drawn.
// `reserved` is not used.
using EnQrTextFn = const char* (*)(const char* text, const char* reserved);
}

namespace quorlin::commands {
inline constexpr const char* kQrLibrary = "libEnCodeQr.so";
inline constexpr const char* kQrBitmapName = "TempQr.bmp";
inline constexpr const char* kQrTextName = "temp.txt";
} // namespace quorlin::commands
