#include "console/Composer.h"

#include "console/HexDigit.h"
#include "console/Translate.h"

#include <fmt/format.h>

namespace quorlin {
namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}

} // namespace

std::string ParseHex(std::string_view text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        const int high = HexDigitValue(text[i]);
        if (high < 0)
            return {};
        if (i + 1 == text.size() || IsSeparator(text[i + 1])) {
            out.push_back(static_cast<char>(high));
            i += 2; // the separator goes with the lone digit
            continue;
        }
        const int low = HexDigitValue(text[i + 1]);
        if (low < 0)
            return {};
        out.push_back(static_cast<char>(high << 4 | low));
        i += 2;
    }
    return out;
}

std::string FormatHexDisplay(std::string_view bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += fmt::format(" {:02X}", byte);
        if (byte == '\n' || (i > 0 && bytes[i - 1] == '\r'))
            out += "\r\n";
    }
    const std::size_t first = out.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : out.substr(first);
}

std::string NumberLine(int k)
{
    return fmt::format("No.{}\r\n", k);
}

std::string StampBytes(std::string_view utf8Stamp)
{
    const std::u16string wide = Utf8ToUtf16("\r\n" + std::string(utf8Stamp) + "\r\n");
    std::string out;
    out.reserve(wide.size() * 2);
    for (char16_t c : wide) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

void RunRepetitions(const Repetition& plan, const std::function<void(std::string_view)>& send,
                    const std::function<bool()>& afterRepetition, const std::function<void()>& sendBlock)
{
    const std::string stamp = plan.stamp ? StampBytes(*plan.stamp) : std::string();
    for (int k = 1; k <= plan.count; ++k) {
        if (plan.numbering)
            send(NumberLine(k));
        if (sendBlock)
            sendBlock();
        else
            send(plan.block);
        if (plan.stamp)
            send(stamp);
        if (!afterRepetition())
            return;
    }
}

AutoBlock BuildAutoBlock(bool cut, bool hex, std::string_view localeText)
{
    if (cut)
        return {std::string(kAutoCutBlock), AutoBlockError::None};
    if (localeText.empty())
        return {{}, AutoBlockError::EmptyInput};
    if (!hex)
        return {std::string(localeText) + '\0', AutoBlockError::None};
    std::string bytes = ParseHex(localeText);
    if (bytes.empty())
        return {{}, AutoBlockError::HexError};
    return {std::move(bytes), AutoBlockError::None};
}

} // namespace quorlin
