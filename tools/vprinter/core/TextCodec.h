#pragma once

#include <cstdint>
#include <string>

namespace quorlin::vprinter {

// The double-byte character set of the stored printer language (0 Simplified Chinese,
// 1 Traditional Chinese, 2 Korean, 3 Japanese).
const char* DoubleByteCharset(int language);
// The language whose two-byte characters are Kanji (FS C chooses their code system).
inline constexpr int kJapanese = 3;
// Whether `lead` starts a two-byte character in that set.
bool IsLeadByte(int language, std::uint8_t lead);

// Decodes one character (one or two bytes) of `charset` to a code point; 0 when it is not a
// character of that set.
char32_t DecodeChar(const char* charset, const std::uint8_t* bytes, std::size_t length);
std::string ToUtf8(char32_t codePoint);

} // namespace quorlin::vprinter
