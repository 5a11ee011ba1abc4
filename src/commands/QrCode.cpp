#include "commands/QrCode.h"

#include "console/CodePage.h"

namespace quorlin::commands {

Built PrintQrCode(std::string_view text, const QrOptions& options, int codePage)
{
    if (options.level < 0 || static_cast<std::size_t>(options.level) >= kQrErrorLevels.size())
        return OutOfRange("level", 0, static_cast<long long>(kQrErrorLevels.size()) - 1);
    if (options.scale < kQrScaleMin || options.scale > kQrScaleMax)
        return OutOfRange("scale", kQrScaleMin, kQrScaleMax);
    if (text.empty())
        return Refusal{"The input data is empty!", {}, "text", "a text"};
    const auto bytes = EncodeCodePage(codePage, text);
    if (!bytes)
        return NoConversion(codePage);
    const QrErrorLevel& level = kQrErrorLevels[static_cast<std::size_t>(options.level)];
    if (bytes->size() > level.capacity)
        return Refusal{"A QR code of error correction level %1 holds at most %2 bytes.",
                       {std::string(level.text), std::to_string(level.capacity)},
                       "text",
                       "at most " + std::to_string(level.capacity) + " bytes"};
    const std::size_t n = bytes->size() + 1; // the data ends in 00
    std::string store =
        Bytes({0x1D, 0x28, 0x6B, 0x30, 0x80, static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8)});
    store += *bytes + '\0';
    // ESC @, LF, then the module size; print with ESC J 250 and GS V 1 (partial cut), or ESC J 200.
    return std::vector<Block>{
        {Bytes({0x1B, 0x40, 0x0A, 0x1D, 0x28, 0x6B, 0x30, 0x67, static_cast<std::uint8_t>(options.scale)})},
        {Bytes({0x1D, 0x28, 0x6B, 0x30, 0x69, level.byte})},
        {store},
        {options.cut ? Bytes({0x1D, 0x28, 0x6B, 0x30, 0x81, 0x1B, 0x4A, 0xFA, 0x1D, 0x56, 0x01})
                     : Bytes({0x1D, 0x28, 0x6B, 0x30, 0x81, 0x1B, 0x4A, 0xC8})},
    };
}

} // namespace quorlin::commands
