#include "imaging/BaseCommand.h"

#include "console/HexDigit.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace quorlin::vesk {

BaseCommand& BaseCommand::append(const std::uint8_t* bytes, std::size_t length)
{
    if (bytes)
        bytes_.insert(bytes_.end(), bytes, bytes + length);
    return *this;
}

BaseCommand& BaseCommand::appendByte(int value)
{
    const auto byte = static_cast<std::uint8_t>(value & 0xFF);
    return append(&byte, 1);
}

BaseCommand& BaseCommand::appendReversed(const std::uint8_t* bytes, std::size_t length)
{
    if (bytes)
        bytes_.insert(bytes_.end(), std::make_reverse_iterator(bytes + length), std::make_reverse_iterator(bytes));
    return *this;
}

BaseCommand& BaseCommand::appendString(std::string_view text, bool withTerminator)
{
    append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (withTerminator)
        appendByte(0);
    return *this;
}

BaseCommand& BaseCommand::appendHex(std::string_view text)
{
    std::string parsed;
    int pending = -1;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit >= 0) {
            if (pending < 0) {
                pending = digit;
            } else {
                parsed.push_back(static_cast<char>(pending << 4 | digit));
                pending = -1;
            }
        } else if (c == ' ') {
            if (pending >= 0)
                parsed.push_back(static_cast<char>(pending));
            pending = -1;
        } else {
            return appendString(parsed, false);
        }
    }
    if (pending >= 0)
        parsed.push_back(static_cast<char>(pending));
    return appendString(parsed, false);
}

BaseCommand& BaseCommand::appendFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return *this;
    const std::vector<char> content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return append(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
}

} // namespace quorlin::vesk
