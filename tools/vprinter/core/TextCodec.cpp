#include "TextCodec.h"

#include <iconv.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quorlin::vprinter {

namespace {

struct IconvCloser {
    void operator()(void* cd) const
    {
        if (cd != reinterpret_cast<void*>(-1))
            iconv_close(static_cast<iconv_t>(cd));
    }
};
using Descriptor = std::unique_ptr<void, IconvCloser>;

// iconv descriptors are not thread-safe; one per charset, used under one lock.
std::mutex g_mutex;
std::map<std::string, Descriptor>& Descriptors()
{
    static std::map<std::string, Descriptor> map;
    return map;
}

} // namespace

const char* DoubleByteCharset(int language)
{
    switch (language) {
    case 1:
        return "BIG5";
    case 2:
        return "CP949";
    case 3:
        return "CP932";
    default:
        return "GBK";
    }
}

bool IsLeadByte(int language, std::uint8_t lead)
{
    if (language == kJapanese) // Shift JIS
        return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    return lead >= 0x81 && lead <= 0xFE;
}

char32_t DecodeChar(const char* charset, const std::uint8_t* bytes, std::size_t length)
{
    std::lock_guard lock(g_mutex);
    auto& map = Descriptors();
    auto it = map.find(charset);
    if (it == map.end())
        it = map.emplace(charset, Descriptor(iconv_open("UTF-32LE", charset))).first;
    const auto cd = static_cast<iconv_t>(it->second.get());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[4] = {};
    std::memcpy(in, bytes, std::min<std::size_t>(length, sizeof in));
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = length;
    std::size_t outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 4)
        return 0;
    char32_t cp = 0;
    std::memcpy(&cp, out, 4);
    return cp;
}

std::string ToUtf8(char32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

} // namespace quorlin::vprinter
