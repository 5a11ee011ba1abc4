#include "console/CodePage.h"

#include <uninorm.h>
#include <unistr.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace quorlin {
namespace {

struct CodePageEntry {
    int number;
    const char* iconvName;
};

// Windows code page numbers and the glibc converter that produces the same bytes. Pages with no
// glibc converter (720, 10001-10006, 10008, 10010, 10021, 10081, 10082, 20001-20005, 20105,
// 20833, 20838, 20924, 29001, 52936, 57002-57011) are left out and report "unknown".
constexpr std::array kCodePages{
    CodePageEntry{37, "IBM037"},
    CodePageEntry{437, "IBM437"},
    CodePageEntry{500, "IBM500"},
    CodePageEntry{708, "ASMO-708"},
    CodePageEntry{737, "CP737"},
    CodePageEntry{775, "IBM775"},
    CodePageEntry{850, "IBM850"},
    CodePageEntry{852, "IBM852"},
    CodePageEntry{855, "IBM855"},
    CodePageEntry{857, "IBM857"},
    CodePageEntry{858, "IBM858"},
    CodePageEntry{860, "IBM860"},
    CodePageEntry{861, "IBM861"},
    CodePageEntry{862, "IBM862"},
    CodePageEntry{863, "IBM863"},
    CodePageEntry{864, "IBM864"},
    CodePageEntry{865, "IBM865"},
    CodePageEntry{866, "IBM866"},
    CodePageEntry{869, "IBM869"},
    CodePageEntry{870, "IBM870"},
    CodePageEntry{874, "CP874"},
    CodePageEntry{875, "IBM875"},
    CodePageEntry{932, "CP932"},
    CodePageEntry{936, "CP936"},
    CodePageEntry{949, "CP949"},
    CodePageEntry{950, "CP950"},
    CodePageEntry{1026, "IBM1026"},
    CodePageEntry{1047, "IBM1047"},
    CodePageEntry{1140, "IBM1140"},
    CodePageEntry{1142, "IBM1142"},
    CodePageEntry{1143, "IBM1143"},
    CodePageEntry{1144, "IBM1144"},
    CodePageEntry{1145, "IBM1145"},
    CodePageEntry{1146, "IBM1146"},
    CodePageEntry{1147, "IBM1147"},
    CodePageEntry{1148, "IBM1148"},
    CodePageEntry{1149, "IBM1149"},
    CodePageEntry{1200, "UTF-16LE"},
    CodePageEntry{1201, "UTF-16BE"},
    CodePageEntry{1250, "CP1250"},
    CodePageEntry{1251, "CP1251"},
    CodePageEntry{1252, "CP1252"},
    CodePageEntry{1253, "CP1253"},
    CodePageEntry{1254, "CP1254"},
    CodePageEntry{1255, "CP1255"},
    CodePageEntry{1256, "CP1256"},
    CodePageEntry{1257, "CP1257"},
    CodePageEntry{1258, "CP1258"},
    CodePageEntry{1361, "JOHAB"},
    CodePageEntry{10000, "MACINTOSH"},
    CodePageEntry{10007, "MAC-CYRILLIC"},
    CodePageEntry{10017, "MACUKRAINIAN"},
    CodePageEntry{10029, "MAC-CENTRALEUROPE"},
    CodePageEntry{10079, "MAC-IS"},
    CodePageEntry{20000, "EUC-TW"},
    CodePageEntry{20106, "ISO646-DE"},
    CodePageEntry{20107, "ISO646-SE"},
    CodePageEntry{20108, "ISO646-NO"},
    CodePageEntry{20127, "ANSI_X3.4-1968"},
    CodePageEntry{20261, "T.61"},
    CodePageEntry{20269, "ISO_6937"},
    CodePageEntry{20273, "IBM273"},
    CodePageEntry{20277, "IBM277"},
    CodePageEntry{20278, "IBM278"},
    CodePageEntry{20280, "IBM280"},
    CodePageEntry{20284, "IBM284"},
    CodePageEntry{20285, "IBM285"},
    CodePageEntry{20290, "IBM290"},
    CodePageEntry{20297, "IBM297"},
    CodePageEntry{20420, "IBM420"},
    CodePageEntry{20423, "IBM423"},
    CodePageEntry{20424, "IBM424"},
    CodePageEntry{20866, "KOI8-R"},
    CodePageEntry{20871, "IBM871"},
    CodePageEntry{20880, "IBM880"},
    CodePageEntry{20905, "IBM905"},
    CodePageEntry{20932, "EUC-JP"},
    CodePageEntry{20936, "EUC-CN"},
    CodePageEntry{20949, "EUC-KR"},
    CodePageEntry{21025, "IBM1025"},
    CodePageEntry{21866, "KOI8-U"},
    CodePageEntry{28591, "ISO-8859-1"},
    CodePageEntry{28592, "ISO-8859-2"},
    CodePageEntry{28593, "ISO-8859-3"},
    CodePageEntry{28594, "ISO-8859-4"},
    CodePageEntry{28595, "ISO-8859-5"},
    CodePageEntry{28596, "ISO-8859-6"},
    CodePageEntry{28597, "ISO-8859-7"},
    CodePageEntry{28598, "ISO-8859-8"},
    CodePageEntry{28599, "ISO-8859-9"},
    CodePageEntry{28603, "ISO-8859-13"},
    CodePageEntry{28605, "ISO-8859-15"},
    CodePageEntry{38598, "ISO-8859-8"},
    CodePageEntry{50220, "ISO-2022-JP"},
    CodePageEntry{50221, "ISO-2022-JP"},
    CodePageEntry{50222, "ISO-2022-JP"},
    CodePageEntry{50225, "ISO-2022-KR"},
    CodePageEntry{50227, "ISO-2022-CN"},
    CodePageEntry{51932, "EUC-JP"},
    CodePageEntry{51936, "EUC-CN"},
    CodePageEntry{51949, "EUC-KR"},
    CodePageEntry{54936, "GB18030"},
    CodePageEntry{65000, "UTF-7"},
    CodePageEntry{65001, "UTF-8"},
    CodePageEntry{65005, "UTF-32LE"},
    CodePageEntry{65006, "UTF-32BE"},
};

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// A conversion from `from` to `to` in its initial state, or nullptr when iconv has none. Each
// thread keeps the conversions it opened: opening one loads its converter module and closing the
// last unloads it again, which costs far more than converting a line.
iconv_t OpenIconv(const char* to, const char* from)
{
    thread_local std::map<std::pair<std::string, std::string>, IconvHandle> opened;
    std::pair<std::string, std::string> key{to, from};
    auto it = opened.find(key);
    if (it == opened.end()) {
        iconv_t cd = iconv_open(to, from);
        it = opened.emplace(std::move(key), cd == reinterpret_cast<iconv_t>(-1) ? nullptr : IconvHandle(cd)).first;
    }
    const auto cd = static_cast<iconv_t>(it->second.get());
    if (cd)
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
}

// Runs the whole input through `cd`; an input sequence the target lacks is replaced by
// `replacement` (already in the target's bytes) and skipped, `skip` bytes at a time. `firstFailed`,
// when given, receives the input offset of the first sequence replaced (npos when none was).
std::string RunIconv(iconv_t cd, std::string_view input, std::string_view replacement, std::size_t skip,
                     std::size_t* firstFailed = nullptr)
{
    if (firstFailed)
        *firstFailed = std::string_view::npos;
    std::string out;
    char buffer[4096];
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    for (bool flushing = false;;) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t rc =
            flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft) : iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, dst);
        if (rc != static_cast<std::size_t>(-1)) {
            if (flushing)
                return out;
            flushing = true; // stateful targets (UTF-7, ISO-2022) close their shift state
            continue;
        }
        if (errno == E2BIG)
            continue;
        if (flushing || inLeft == 0)
            return out;
        // EILSEQ or EINVAL: the character cannot be converted or the input ends inside one.
        if (firstFailed && *firstFailed == std::string_view::npos)
            *firstFailed = static_cast<std::size_t>(in - input.data());
        out.append(replacement);
        const std::size_t step = std::min(std::max<std::size_t>(skip, 1), inLeft);
        in += step;
        inLeft -= step;
    }
}

// UTF-32 (host order) after NFC; malformed UTF-8 becomes U+FFFD.
std::u32string NormalizedCodePoints(std::string_view utf8)
{
    std::u32string points;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const uint8_t* end = s + utf8.size();
    while (s < end) {
        ucs4_t uc = 0;
        const int n = u8_mbtouc(&uc, s, end - s);
        points.push_back(uc);
        s += n > 0 ? n : 1;
    }
    std::size_t length = 0;
    std::unique_ptr<uint32_t, decltype(&std::free)> nfc(
        u32_normalize(UNINORM_NFC, reinterpret_cast<const uint32_t*>(points.data()), points.size(), nullptr, &length),
        &std::free);
    if (!nfc)
        return points;
    return std::u32string(reinterpret_cast<const char32_t*>(nfc.get()), length);
}

const char* LocaleCharset()
{
    const char* codeset = nl_langinfo(CODESET);
    const std::string_view name = codeset ? codeset : "";
    if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII")
        return "UTF-8";
    return codeset;
}

std::string Convert(const char* to, const char* from, std::string_view bytes, std::string_view replacement)
{
    iconv_t cd = OpenIconv(to, from);
    if (!cd)
        return std::string(bytes);
    return RunIconv(cd, bytes, replacement, 1);
}

} // namespace

const char* CodePageIconvName(int codePage)
{
    const auto* it = std::find_if(kCodePages.begin(), kCodePages.end(),
                                  [codePage](const CodePageEntry& e) { return e.number == codePage; });
    return it == kCodePages.end() ? nullptr : it->iconvName;
}

std::optional<std::string> EncodeCodePage(int codePage, std::string_view utf8, std::size_t* unencodable)
{
    const char* name = CodePageIconvName(codePage);
    if (!name)
        return std::nullopt;
    iconv_t cd = OpenIconv(name, "UTF-32LE");
    if (!cd)
        return std::nullopt;
    static constexpr char kQuestion[4] = {'?', 0, 0, 0};
    const std::string question = RunIconv(cd, {kQuestion, 4}, "", 4);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string input;
    for (char32_t c : NormalizedCodePoints(utf8))
        for (int shift = 0; shift < 32; shift += 8)
            input.push_back(static_cast<char>((c >> shift) & 0xFF));
    std::size_t failed = 0;
    std::string bytes = RunIconv(cd, input, question, 4, &failed);
    if (unencodable)
        *unencodable = failed == std::string_view::npos ? 0 : failed / 4 + 1;
    return bytes;
}

std::optional<std::string> DecodeCodePage(int codePage, std::string_view bytes)
{
    const char* name = CodePageIconvName(codePage);
    if (!name || !OpenIconv("UTF-8", name))
        return std::nullopt;
    // Cut at the first zero character, not byte: UTF-16 text has zero bytes inside characters.
    std::string text = Convert("UTF-8", name, bytes, "\xEF\xBF\xBD");
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

std::string LocaleToUtf8(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    return Convert("UTF-8", LocaleCharset(), bytes, "\xEF\xBF\xBD");
}

std::string Utf8ToLocale(std::string_view utf8)
{
    return Convert(LocaleCharset(), "UTF-8", utf8, "?");
}

} // namespace quorlin
