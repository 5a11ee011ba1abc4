#include "commands/QrCode.h"

#include "commands/QrSymbol.h"
#include "commands/SettingText.h"

#include <algorithm>

namespace quorlin::commands {
namespace {

constexpr QRecLevel kLevels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};

bool Alphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           std::string_view(" $%*+-./:").find(c) != std::string_view::npos;
}

// Why the text does not fit, with the capacity of the text's own mode.
Refusal TooLong(const std::string& bytes, const QrErrorLevel& level)
{
    const char* key = "A QR code of error correction level %1 holds at most %2 bytes.";
    std::size_t most = level.capacity.bytes;
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        key = "A QR code of error correction level %1 holds at most %2 digits.";
        most = level.capacity.digits;
    } else if (std::all_of(bytes.begin(), bytes.end(), Alphanumeric)) {
        key = "A QR code of error correction level %1 holds at most %2 characters of capitals, digits, blanks and "
              "$%*+-./:.";
        most = level.capacity.alphanumeric;
    }
    return Refusal{key, {std::string(level.text), std::to_string(most)}, "text", "at most " + std::to_string(most)};
}

} // namespace

Built PrintQrCode(std::string_view text, const QrOptions& options, int codePage)
{
    if (options.level < 0 || static_cast<std::size_t>(options.level) >= kQrErrorLevels.size())
        return OutOfRange("level", 0, static_cast<long long>(kQrErrorLevels.size()) - 1);
    if (options.scale < kQrScaleMin || options.scale > kQrScaleMax)
        return OutOfRange("scale", kQrScaleMin, kQrScaleMax);
    if (text.empty())
        return Refusal{"The input data is empty!", {}, "text", "a text"};
    const auto encoded = EncodeSettingText(text, codePage, {"text", "QR text"});
    if (const auto* refused = std::get_if<Refusal>(&encoded))
        return *refused;
    const std::string& bytes = std::get<std::string>(encoded);
    const auto position = static_cast<std::size_t>(options.level);
    if (!EncodeQrSymbol(bytes, kLevels[position]))
        return TooLong(bytes, kQrErrorLevels[position]);
    const std::size_t n = bytes.size() + 1; // the data ends in 00
    std::string store =
        Bytes({0x1D, 0x28, 0x6B, 0x30, 0x80, static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8)});
    store += bytes + '\0';
    // ESC @, LF, then the module size; print with ESC J 250 and GS V 1 (partial cut), or ESC J 200.
    return WithSettingTextCodePage(
        std::vector<Block>{
            {Bytes({0x1B, 0x40, 0x0A, 0x1D, 0x28, 0x6B, 0x30, 0x67, static_cast<std::uint8_t>(options.scale)})},
            {Bytes({0x1D, 0x28, 0x6B, 0x30, 0x69, kQrErrorLevels[position].byte})},
            {store},
            {options.cut ? Bytes({0x1D, 0x28, 0x6B, 0x30, 0x81, 0x1B, 0x4A, 0xFA, 0x1D, 0x56, 0x01})
                         : Bytes({0x1D, 0x28, 0x6B, 0x30, 0x81, 0x1B, 0x4A, 0xC8})},
        },
        codePage);
}

} // namespace quorlin::commands
