// The language library: offers the interface languages found as gettext .po files in
// share/quorlin/lang and translates English texts by exact msgid match. C interface; nothing
// thrown ever leaves it. Result codes: 0 success, 1 bad argument, 2 output buffer too small,
// 3 no language selected, 4 unknown language, 5 internal error.

#include "PoCatalog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <tuple>
#include <vector>

namespace {
namespace fs = std::filesystem;

enum Result : int { Ok = 0, BadArgument = 1, TooSmall = 2, NoLanguage = 3, UnknownLanguage = 4, Internal = 5 };

struct Language {
    std::string id;
    std::string name;
    int order = 0;
    int code = 0;
    fs::path file;
};

struct Library {
    std::mutex mutex;
    std::vector<Language> languages; // read once, on first use
    bool scanned = false;
    PoCatalog current;
    bool selected = false;
};

Library& Lib()
{
    static Library library;
    return library;
}

// share/quorlin/lang relative to this library (lib/quorlin/libuiresource.so), unless the data
// folder is moved with QUORLIN_DATA_DIR.
fs::path LanguageDir()
{
    if (const char* data = std::getenv("QUORLIN_DATA_DIR"); data && *data)
        return fs::path(data) / "lang";
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&LanguageDir), &info) == 0 || !info.dli_fname)
        return {};
    return (fs::path(info.dli_fname).parent_path() / ".." / ".." / "share" / "quorlin" / "lang").lexically_normal();
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int ToInt(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

void Scan(Library& lib)
{
    if (lib.scanned)
        return;
    lib.scanned = true;
    std::error_code ec;
    for (fs::directory_iterator it(LanguageDir(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".po")
            continue;
        const PoCatalog catalog = PoCatalog::parse(ReadAll(it->path()));
        Language lang{catalog.headerField("Language"), catalog.headerField("X-Language-Name"),
                      ToInt(catalog.headerField("X-Language-Order")), ToInt(catalog.headerField("X-Language-Code")),
                      it->path()};
        if (!lang.id.empty() && !lang.name.empty())
            lib.languages.push_back(std::move(lang));
    }
    std::sort(lib.languages.begin(), lib.languages.end(),
              [](const Language& a, const Language& b) { return std::tie(a.order, a.id) < std::tie(b.order, b.id); });
}

int CopyOut(const std::string& text, char* out, int size, int* outLength)
{
    *outLength = static_cast<int>(text.size());
    if (text.size() > static_cast<std::size_t>(size))
        return TooSmall;
    std::memcpy(out, text.data(), text.size());
    return Ok;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int GetLangList(const char* appKey, char* out, int size, int* outLength)
{
    if (!appKey || !out || !outLength || size <= 0)
        return BadArgument;
    try {
        Library& lib = Lib();
        std::lock_guard lock(lib.mutex);
        Scan(lib);
        nlohmann::json langs = nlohmann::json::array();
        for (std::size_t i = 0; i < lib.languages.size(); ++i) {
            const Language& lang = lib.languages[i];
            langs.push_back({{"lang", lang.id},
                             {"name", lang.name},
                             {"no", static_cast<int>(i) + 1},
                             {"code", lang.code},
                             {"order", lang.order}});
        }
        return CopyOut(nlohmann::json{{"langs", langs}}.dump(), out, size, outLength);
    } catch (...) {
        return Internal;
    }
}

__attribute__((visibility("default"))) int SetLang(const char* appKey, const char* lang)
{
    if (!appKey || !lang)
        return BadArgument;
    try {
        Library& lib = Lib();
        std::lock_guard lock(lib.mutex);
        Scan(lib);
        const auto it =
            std::find_if(lib.languages.begin(), lib.languages.end(), [&](const Language& l) { return l.id == lang; });
        if (it == lib.languages.end())
            return UnknownLanguage;
        lib.current = PoCatalog::parse(ReadAll(it->file));
        lib.selected = true;
        return Ok;
    } catch (...) {
        return Internal;
    }
}

// An English text without a translation comes back unchanged.
__attribute__((visibility("default"))) int GetTranslate(const char* text, char* out, int size, int* outLength)
{
    if (!text || !out || !outLength || size <= 0)
        return BadArgument;
    try {
        Library& lib = Lib();
        std::lock_guard lock(lib.mutex);
        if (!lib.selected)
            return NoLanguage;
        const auto it = lib.current.messages.find(text);
        return CopyOut(it == lib.current.messages.end() ? std::string(text) : it->second, out, size, outLength);
    } catch (...) {
        return Internal;
    }
}

// Present for callers that look it up; no file service is offered.
__attribute__((visibility("default"))) int GetFile()
{
    return BadArgument;
}

} // extern "C"
