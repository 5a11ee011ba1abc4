// The QR preview library: reads the error-correction level and the module size from the "QR"
// section of the settings file it is given, draws the symbol of the text as the printer encodes
// it (commands/QrSymbol.h, on libqrencode) and writes it as "TempQr.bmp" (one bit a dot, black
// modules on white, a four-module quiet zone) into the tool's cache folder. C interface
// (commands/EnCodeQrAbi.h); nothing thrown ever leaves it.

#include "commands/EnCodeQrAbi.h"
#include "commands/QrSymbol.h"
#include "console/IniDocument.h"
#include "console/Paths.h"
#include "console/Settings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace {
namespace fs = std::filesystem;

constexpr int kQuietModules = 4;
constexpr int kScaleMin = 1, kScaleMax = 16, kScaleDefault = 2;

struct Library {
    std::mutex mutex;
    fs::path settingsFile;
    std::string made; // the answer of the last EnQrText
};

Library& Lib()
{
    static Library library;
    return library;
}

struct Level {
    std::string_view text;
    QRecLevel level;
};
// clang-format off
constexpr std::array<Level, 4> kLevels{{
    {"7%", QR_ECLEVEL_L},
    {"15%", QR_ECLEVEL_M},
    {"25%", QR_ECLEVEL_Q},
    {"30%", QR_ECLEVEL_H},
}};
// clang-format on

struct Options {
    QRecLevel level = QR_ECLEVEL_Q;
    int scale = kScaleDefault;
};

Options ReadOptions(const fs::path& settingsFile)
{
    Options options;
    const quorlin::IniDocument ini(quorlin::ReadFileBytes(settingsFile));
    if (const auto text = ini.value("QR", "ECCLevel")) {
        const auto it = std::find_if(kLevels.begin(), kLevels.end(), [&](const Level& l) { return l.text == *text; });
        if (it != kLevels.end())
            options.level = it->level;
    }
    if (const auto text = ini.value("QR", "Scale")) {
        const int scale = quorlin::ParseProfileInt(*text);
        if (scale >= kScaleMin && scale <= kScaleMax)
            options.scale = scale;
    }
    return options;
}

void PutLe(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A bottom-up one-bit bitmap: palette entry 0 white, 1 black (a dark module).
std::string Bitmap(const QRcode& code, int scale)
{
    const int modules = code.width + 2 * kQuietModules;
    const int side = modules * scale;
    const int stride = (side + 31) / 32 * 4;
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(stride) * static_cast<std::uint32_t>(side);
    const std::uint32_t offset = 14 + 40 + 8;
    std::string bmp = "BM";
    PutLe(bmp, offset + pixelBytes, 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, offset, 4);
    PutLe(bmp, 40, 4);                               // header size
    PutLe(bmp, static_cast<std::uint32_t>(side), 4); // width
    PutLe(bmp, static_cast<std::uint32_t>(side), 4); // height, positive: bottom row first
    PutLe(bmp, 1, 2);                                // planes
    PutLe(bmp, 1, 2);                                // bits a dot
    PutLe(bmp, 0, 4);                                // no compression
    PutLe(bmp, pixelBytes, 4);
    PutLe(bmp, 3780, 4); // 96 dots an inch
    PutLe(bmp, 3780, 4);
    PutLe(bmp, 2, 4); // palette entries
    PutLe(bmp, 0, 4);
    PutLe(bmp, 0x00FFFFFF, 4); // white
    PutLe(bmp, 0x00000000, 4); // black
    std::string row(static_cast<std::size_t>(stride), '\0');
    for (int y = side - 1; y >= 0; --y) {
        std::fill(row.begin(), row.end(), '\0');
        const int my = y / scale - kQuietModules;
        for (int x = 0; x < side; ++x) {
            const int mx = x / scale - kQuietModules;
            const bool inside = mx >= 0 && my >= 0 && mx < code.width && my < code.width;
            if (inside && (code.data[my * code.width + mx] & 1))
                row[static_cast<std::size_t>(x / 8)] =
                    static_cast<char>(row[static_cast<std::size_t>(x / 8)] | (0x80 >> (x % 8)));
        }
        bmp += row;
    }
    return bmp;
}

const char* Encode(const char* text)
{
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    const fs::path cache = quorlin::paths::CacheDir();
    std::string data;
    if (text) {
        data = text;
    } else {
        bool ok = false;
        data = quorlin::ReadFileBytes(cache / quorlin::commands::kQrTextName, &ok);
        if (!ok)
            return nullptr;
        data.resize(std::min(data.size(), data.find('\0')));
    }
    const Options options = ReadOptions(lib.settingsFile);
    const quorlin::commands::QrSymbol code = quorlin::commands::EncodeQrSymbol(data, options.level);
    if (!code)
        return nullptr;
    std::error_code ec;
    fs::create_directories(cache, ec);
    const fs::path bitmap = cache / quorlin::commands::kQrBitmapName;
    if (!quorlin::WriteFileAtomically(bitmap, Bitmap(*code, options.scale)))
        return nullptr;
    lib.made = bitmap.string();
    return lib.made.c_str();
}

} // namespace

extern "C" __attribute__((visibility("default"))) int SetQrConFile(const char* settingsFile)
{
    if (!settingsFile)
        return 1;
    try {
        Library& lib = Lib();
        std::lock_guard lock(lib.mutex);
        lib.settingsFile = settingsFile;
        return 0;
    } catch (...) {
        return 1;
    }
}

extern "C" __attribute__((visibility("default"))) const char* EnQrText(const char* text, const char* /*reserved*/)
{
    try {
        return Encode(text);
    } catch (...) {
        return nullptr;
    }
}
