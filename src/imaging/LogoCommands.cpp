#include "imaging/LogoCommands.h"

#include "imaging/ImageCommand.h"
#include "imaging/ScaledGrey.h"

#include <algorithm>

namespace quorlin::imaging {

namespace {

constexpr std::string_view kOpenBitmap = "Please open the bitmap!";
constexpr std::string_view kLoadFailed = "Load Bitmap Fail!";
constexpr std::string_view kKeyCodeRange = "kc1 must be >=32，and <127";
constexpr std::string_view kTooLarge = "The image is too large, Unable to download";
constexpr std::string_view kNoPrintWidth = "Please Select Printer's PrintWidth!";
constexpr std::string_view kNarrower = "Bitmap's width is lower than Printer`s PrintWidth!";
constexpr std::string_view kNoPicture = "Please select a picture!";

// The longest GS ( L definition the printers take is one byte short of 64 KiB.
constexpr std::size_t kNvCommandLimit = 65535;

// ESC @ (initialise), ESC a 1 (centre), then GS T sent without its parameter byte, as the logo
// printers expect it before a logo.
constexpr std::uint8_t kPrintPreamble[] = {0x1B, 0x40, 0x1B, 0x61, 0x01, 0x1D, 0x54};
const Block kFeed = {0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x00};
// GS V 1 (partial cut) and two more line feeds between zero bytes.
const Block kCut = {0x1D, 0x56, 0x01, 0x00, 0x0A, 0x0A, 0x00};

Built Refuse(std::string_view key)
{
    Built built;
    built.refusal = key;
    return built;
}

// The print block, then the feed and, on request, the cut.
Built PrintBlocks(Block print, bool cut)
{
    Built built;
    built.blocks = {std::move(print), kFeed};
    if (cut)
        built.blocks.push_back(kCut);
    return built;
}

Block WithPreamble(std::initializer_list<std::uint8_t> command)
{
    Block block;
    block.reserve(std::size(kPrintPreamble) + command.size());
    block.assign(std::begin(kPrintPreamble), std::end(kPrintPreamble));
    block.insert(block.end(), command);
    return block;
}

std::uint8_t Low(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

Built LogoSetDownload(const std::vector<std::string>& paths, Dither dither, int maxWidth)
{
    vesk::ImageCommand command;
    Built built;
    if (command.appendLogoSet(paths, maxWidth, &built.skipped, dither) == 0) {
        built.refusal = kLoadFailed; // `skipped` then names every picture
        return built;
    }
    built.blocks.push_back(command.bytes());
    return built;
}

// Keeps the dots of each row black where the colour is dark, straight into GS v 0 rows.
class ColourThresholdSink : public RowSink {
public:
    RasterPicture picture;

    bool begin(int width, int height) override
    {
        picture = {width, height, {}};
        rowBytes_ = (static_cast<std::size_t>(width) + 7) / 8;
        picture.rows.resize(rowBytes_ * static_cast<std::size_t>(height));
        return true;
    }
    bool wants(int) const override { return true; }
    void put(int y, const std::uint8_t* dots, DotFormat format, int first, int step) override
    {
        std::uint8_t* row = picture.rows.data() + static_cast<std::size_t>(y) * rowBytes_;
        const std::size_t size = BytesPerDot(format);
        for (int x = first; x < picture.width; x += step) {
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            row[x / 8] = static_cast<std::uint8_t>(
                Dark(dots + static_cast<std::size_t>(x) * size, format) ? row[x / 8] | bit : row[x / 8] & ~bit);
        }
    }

private:
    static bool Dark(const std::uint8_t* dot, DotFormat format)
    {
        std::uint8_t rgb[3] = {};
        switch (format) {
        case DotFormat::Grey:
        case DotFormat::GreyAlpha: {
            const std::uint8_t alpha = format == DotFormat::GreyAlpha ? dot[1] : 0xFF;
            rgb[0] = rgb[1] = rgb[2] = OverPaper(dot[0], alpha);
            break;
        }
        case DotFormat::Rgb:
        case DotFormat::Rgba: {
            const std::uint8_t alpha = format == DotFormat::Rgba ? dot[3] : 0xFF;
            for (int c = 0; c < 3; ++c)
                rgb[c] = OverPaper(dot[c], alpha);
            break;
        }
        }
        return std::uint32_t{rgb[2]} * 65536 + std::uint32_t{rgb[1]} * 256 + rgb[0] < 8000000;
    }

    std::size_t rowBytes_ = 0;
};

// A grey picture dithered to 0 and 255, packed as GS v 0 rows.
RasterPicture DitheredRaster(GreyImage grey, Dither dither)
{
    ApplyDither(grey, dither);
    RasterPicture picture{grey.width, grey.height, {}};
    const std::size_t rowBytes = (static_cast<std::size_t>(grey.width) + 7) / 8;
    picture.rows.resize(rowBytes * static_cast<std::size_t>(grey.height));
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            if (grey.dots[static_cast<std::size_t>(y) * grey.width + x] == 0)
                picture.rows[static_cast<std::size_t>(y) * rowBytes + x / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
    return picture;
}

} // namespace

Built OldLogoDownload(const std::vector<std::string>& paths, Dither dither, int maxWidth)
{
    if (paths.empty() || std::all_of(paths.begin(), paths.end(), [](const std::string& p) { return p.empty(); }))
        return Refuse(kOpenBitmap);
    return LogoSetDownload(paths, dither, maxWidth);
}

Built OldLogoPrint(LogoSize size, bool cut)
{
    const auto m = static_cast<std::uint8_t>(0x30 + static_cast<int>(size));
    return PrintBlocks(WithPreamble({0x1C, 0x70, 0x01, m, 0x1B, 0x40, 0x00}), cut);
}

Block OldLogoClear()
{
    return {0x1C, 0x71, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
}

bool KeyCodeAccepted(int kc1)
{
    return kc1 >= 32 && kc1 <= 126;
}

Built NvDefine(const std::string& path, int kc1, int kc2, Dither dither)
{
    if (!KeyCodeAccepted(kc1))
        return Refuse(kKeyCodeRange);
    if (path.empty())
        return Refuse(kOpenBitmap);
    vesk::ImageCommand command;
    switch (command.appendNvGraphic(path, kc1, kc2, dither)) {
    case vesk::ImageCommand::NvResult::Undecodable:
        return Refuse(kLoadFailed);
    case vesk::ImageCommand::NvResult::TooLarge:
        return Refuse(kTooLarge);
    case vesk::ImageCommand::NvResult::Appended:
        break;
    }
    if (command.bytes().size() >= kNvCommandLimit)
        return Refuse(kTooLarge);
    Built built;
    built.blocks.push_back(command.bytes());
    return built;
}

Built NvPrint(int kc1, int kc2, LogoSize size, bool cut)
{
    if (!KeyCodeAccepted(kc1))
        return Refuse(kKeyCodeRange);
    const int mode = static_cast<int>(size);
    const std::uint8_t x = mode & 1 ? 2 : 1, y = mode & 2 ? 2 : 1;
    return PrintBlocks(WithPreamble({0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, Low(kc1), Low(kc2), x, y}), cut);
}

Block NvDelete(int kc1, int kc2)
{
    return {0x1D, 0x28, 0x4C, 0x04, 0x00, 0x30, 0x42, Low(kc1), Low(kc2)};
}

Block NvDeleteAll()
{
    return {0x1D, 0x28, 0x4C, 0x05, 0x00, 0x30, 0x41, 'C', 'L', 'R'};
}

std::optional<RasterPicture> LoadRaster(const std::string& path, Dither dither)
{
    const auto bytes = ReadFileBytes(path);
    if (!bytes)
        return std::nullopt;
    if (dither != Dither::Off) {
        auto grey = DecodeGrey(*bytes, 0);
        if (!grey)
            return std::nullopt;
        return DitheredRaster(std::move(*grey), dither);
    }
    ColourThresholdSink sink;
    if (!DecodeRows(*bytes, sink))
        return std::nullopt;
    return std::move(sink.picture);
}

Block RasterBlock(const RasterPicture& picture)
{
    const int x = (picture.width + 7) / 8, y = picture.height;
    const std::uint8_t header[] = {0x1D, 0x76, 0x30, 0x00, Low(x), Low(x >> 8), Low(y), Low(y >> 8)};
    Block block;
    block.reserve(std::size(header) + picture.rows.size());
    block.assign(std::begin(header), std::end(header));
    block.insert(block.end(), picture.rows.begin(), picture.rows.end());
    return block;
}

Built RasterPrint(const std::string& path, int printWidth, Dither dither)
{
    if (printWidth <= 0)
        return Refuse(kNoPrintWidth);
    if (path.empty())
        return Refuse(kOpenBitmap);
    const auto picture = LoadRaster(path, dither);
    if (!picture || picture->width < printWidth)
        return Refuse(kNarrower);
    if ((picture->width + 7) / 8 > 0xFFFF || picture->height > 0xFFFF)
        return Refuse(kTooLarge);
    Built built;
    built.blocks.push_back(RasterBlock(*picture));
    return built;
}

Built MultiLogoDownload(const std::vector<std::string>& slots, Dither dither)
{
    std::vector<std::string> paths;
    for (const std::string& slot : slots) {
        const auto first = slot.find_first_not_of(" \t\r\n");
        if (first != std::string::npos)
            paths.push_back(slot.substr(first, slot.find_last_not_of(" \t\r\n") - first + 1));
    }
    if (paths.empty())
        return Refuse(kNoPicture);
    return LogoSetDownload(paths, dither, kLogoMaxWidth);
}

} // namespace quorlin::imaging
