#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text to bytes with a Windows code page number, the way the printer expects typed text.
// Conversion goes through iconv: the text is put into precomposed form (NFC) first, and a
// character the code page lacks becomes the code page's '?'. UTF-7/8/16/32 code pages
// (65000, 65001, 1200, 1201, 65005, 65006) convert properly, without a byte-order mark.
// Safe to call from any thread.
namespace quorlin {

// The iconv name of a Windows code page number, or nullptr when no conversion is known.
const char* CodePageIconvName(int codePage);

// UTF-8 text in, the code page's bytes out; std::nullopt when the code page cannot be
// converted to on this system. Malformed UTF-8 input becomes U+FFFD before conversion.
// `unencodable`, when given, receives the position of the first character the code page lacks
// (1 for the first character of the precomposed text), or 0 when every character converted.
std::optional<std::string> EncodeCodePage(int codePage, std::string_view utf8, std::size_t* unencodable = nullptr);

// The code page's bytes back to UTF-8, up to the first zero character; bytes that are no
// character of the code page become U+FFFD. std::nullopt when the code page is unknown here.
std::optional<std::string> DecodeCodePage(int codePage, std::string_view bytes);

// The system's character set (the locale's; UTF-8 when the locale is the plain "C" one, as it
// is for programs started without a locale).
std::string LocaleToUtf8(std::string_view bytes); // stops at the first zero byte
std::string Utf8ToLocale(std::string_view utf8);

} // namespace quorlin
