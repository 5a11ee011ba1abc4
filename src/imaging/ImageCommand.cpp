#include "imaging/ImageCommand.h"

#include "imaging/MonoBitmap.h"

namespace quorlin::vesk {

namespace {

// The command's size fields are 16 bits; a larger picture would make the printer read its dots
// as commands.
constexpr std::int64_t kMaxField = 0xFFFF;

} // namespace

int ImageCommand::appendLogoSet(const std::vector<std::string>& paths, int maxWidth, std::vector<std::string>* skipped,
                                imaging::Dither dither)
{
    static constexpr std::uint8_t kFsQ[] = {0x1C, 0x71, 0x00};
    append(kFsQ, sizeof kFsQ);
    const std::size_t countAt = bytes_.size() - 1;
    int logos = 0;
    for (const std::string& path : paths) {
        MonoBitmap bitmap;
        const bool loaded = bitmap.load(path, MonoBitmap::Layout::Column, maxWidth, dither) > 0;
        if (!loaded || (static_cast<std::int64_t>(bitmap.width) + 7) / 8 > kMaxField ||
            (static_cast<std::int64_t>(bitmap.height) + 7) / 8 > kMaxField) {
            if (skipped)
                skipped->push_back(path);
            continue;
        }
        const int w8 = (bitmap.width + 7) / 8, h8 = (bitmap.height + 7) / 8;
        appendByte(w8 & 0xFF).appendByte(w8 >> 8).appendByte(h8 & 0xFF).appendByte(h8 >> 8);
        append(bitmap.data.data(), bitmap.data.size());
        ++logos;
    }
    bytes_[countAt] = static_cast<std::uint8_t>(logos & 0xFF);
    return logos;
}

ImageCommand::NvResult ImageCommand::appendNvGraphic(const std::string& path, int kc1, int kc2, imaging::Dither dither)
{
    MonoBitmap bitmap;
    if (bitmap.load(path, MonoBitmap::Layout::Row, 0, dither) <= 0)
        return NvResult::Undecodable;
    const std::int64_t parameters = 11 + static_cast<std::int64_t>(bitmap.size);
    if (parameters > kMaxField)
        return NvResult::TooLarge;
    const int w8 = (bitmap.width + 7) / 8 * 8, h8 = (bitmap.height + 7) / 8 * 8;
    const std::uint8_t header[] = {0x1D,
                                   0x28,
                                   0x4C,
                                   static_cast<std::uint8_t>(parameters & 0xFF),
                                   static_cast<std::uint8_t>(parameters >> 8),
                                   0x30,
                                   0x43,
                                   0x30,
                                   static_cast<std::uint8_t>(kc1 & 0xFF),
                                   static_cast<std::uint8_t>(kc2 & 0xFF),
                                   0x01,
                                   static_cast<std::uint8_t>(w8 & 0xFF),
                                   static_cast<std::uint8_t>(w8 >> 8),
                                   static_cast<std::uint8_t>(h8 & 0xFF),
                                   static_cast<std::uint8_t>(h8 >> 8),
                                   0x31};
    append(header, sizeof header);
    append(bitmap.data.data(), bitmap.data.size());
    return NvResult::Appended;
}

} // namespace quorlin::vesk
