// The byte blocks of the logo and picture dialogs and of the matching quorlinctl commands: old NV
// logos (FS q download, FS p print, clear), NV graphics (GS ( L define, print, delete), raster
// prints (GS v 0) and the multiple-logo download. Choices in, blocks out; nothing is sent here.
#pragma once

#include "imaging/Dither.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin::imaging {

using Block = std::vector<std::uint8_t>;

// The blocks to send one after the other, each in one call (a later one only when the one before
// went through), or the English key of the message that refuses the request, to be translated
// where it is shown; nothing is to be sent then. `skipped` names the pictures left out of a
// download because they could not be read.
struct Built {
    std::vector<Block> blocks;
    std::string_view refusal;
    std::vector<std::string> skipped;

    bool ok() const { return refusal.empty(); }
};

// Print sizes of FS p and GS ( L function 69.
enum class LogoSize { Normal = 0, DoubleWidth = 1, DoubleHeight = 2, DoubleBoth = 3 };

// Old NV logos.
constexpr int kLogoMaxWidth = 576;
// One FS q block holding the pictures that load, each scaled down to `maxWidth` dots (576 in the
// dialog) when wider. Refused with "Please open the bitmap!" for an empty list and "Load Bitmap
// Fail!" when none loads (an FS q without logos would only clear the printer's).
Built OldLogoDownload(const std::vector<std::string>& paths, Dither dither = Dither::Off, int maxWidth = kLogoMaxWidth);
// ESC @, centre, GS T, FS p of logo 1 in the size, ESC @, NUL; then the feed; then, with cut, the
// partial cut.
Built OldLogoPrint(LogoSize size, bool cut);
// FS q of one blank 8 x 8 logo, which replaces everything stored.
Block OldLogoClear();

// NV graphics. Key code kc1 must lie in 32 .. 126 to define or print; kc2 is sent as its low byte.
bool KeyCodeAccepted(int kc1);
// GS ( L function 67 of the picture at its own size. Refused with "kc1 must be >=32，and <127",
// "Please open the bitmap!" (no path), "Load Bitmap Fail!" (not a picture) or, for a command of
// 65 535 bytes or more, "The image is too large, Unable to download".
Built NvDefine(const std::string& path, int kc1, int kc2, Dither dither = Dither::Off);
// ESC @, centre, GS T, GS ( L function 69 with the magnifications; then the feed and the cut.
Built NvPrint(int kc1, int kc2, LogoSize size, bool cut);
// GS ( L function 66 with the low bytes of both key codes, whatever their range.
Block NvDelete(int kc1, int kc2);
// GS ( L function 65 with "CLR".
Block NvDeleteAll();

// A picture as GS v 0 rows at its full width: ceil(width / 8) bytes a row, bit 7 the leftmost dot,
// a set bit black; `height` rows, not rounded.
struct RasterPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rows;
};

// The print widths a raster print offers, in dots: 58 mm, 80 mm at 64, 72 and 80 mm.
constexpr int kRasterWidths[] = {384, 512, 576, 640};
// A dot is black when B x 65536 + G x 256 + R < 8 000 000 (transparent dots over white paper);
// with a dither, the grey levels are dithered instead. Empty when the file is not a picture.
std::optional<RasterPicture> LoadRaster(const std::string& path, Dither dither = Dither::Off);
// The GS v 0 block of a picture, normal size.
Block RasterBlock(const RasterPicture& picture);
// Refused with "Please Select Printer's PrintWidth!" (printWidth 0), "Please open the bitmap!",
// "Bitmap's width is lower than Printer`s PrintWidth!" (also for a file that is no picture) or
// "The image is too large, Unable to download" (sizes past the command's 16-bit fields).
Built RasterPrint(const std::string& path, int printWidth, Dither dither = Dither::Off);

// One FS q block of up to six slots: paths trimmed of blanks, empty slots skipped so the next
// picture takes the next logo number. Refused with "Please select a picture!" when every slot is
// empty and "Load Bitmap Fail!" when none loads.
Built MultiLogoDownload(const std::vector<std::string>& slots, Dither dither = Dither::Off);

} // namespace quorlin::imaging
