#include "TextCodec.h"

#include <iconv.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quorlin::vprinter {

namespace {

struct CodeTable {
    int number;
    const char* charset;
};

// The tables a technician meets on these printers, with the closest charset iconv knows.
constexpr CodeTable kTables[] = {
    {0, "CP437"},  {2, "CP850"},   {3, "CP860"},   {4, "CP863"},   {5, "CP865"},   {6, "CP1252"},  {7, "CP737"},
    {8, "CP862"},  {9, "CP852"},   {16, "CP1252"}, {17, "CP866"},  {18, "CP852"},  {19, "CP858"},  {21, "CP775"},
    {22, "CP864"}, {25, "CP1257"}, {27, "CP1258"}, {28, "CP864"},  {32, "CP1255"}, {33, "CP1256"}, {50, "CP437"},
    {52, "CP437"}, {53, "CP858"},  {54, "CP852"},  {55, "CP860"},  {56, "CP861"},  {57, "CP863"},  {58, "CP865"},
    {59, "CP866"}, {60, "CP855"},  {61, "CP857"},  {62, "CP862"},  {63, "CP864"},  {64, "CP737"},  {65, "CP851"},
    {66, "CP869"}, {70, "CP874"},  {71, "CP1252"}, {72, "CP1250"}, {73, "CP1251"}, {255, "CP874"},
};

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

const char* CodeTableCharset(int table, bool* known)
{
    for (const auto& t : kTables)
        if (t.number == table) {
            if (known)
                *known = true;
            return t.charset;
        }
    if (known)
        *known = false;
    return "CP437";
}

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
    if (language == 3) // Shift JIS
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
