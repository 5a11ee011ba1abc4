#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorlin::test {

// The bytes written as hexadecimal pairs, spaces between them optional: "1D 56 01" or "1d5601".
inline std::string Hex(std::string_view text)
{
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::invalid_argument("not a hexadecimal digit in a test's bytes");
    };
    std::string bytes;
    int high = -1;
    for (const char c : text) {
        if (c == ' ' || c == '\n')
            continue;
        if (high < 0) {
            high = digit(c);
        } else {
            bytes += static_cast<char>(high * 16 + digit(c));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("an odd number of hexadecimal digits in a test's bytes");
    return bytes;
}

} // namespace quorlin::test
