#include "console/Translate.h"

#include "console/LibraryHandle.h"
#include "console/Log.h"
#include "console/Paths.h"

#include <nlohmann/json.hpp>

#include <array>
#include <dlfcn.h>
#include <shared_mutex>

namespace quorlin {
namespace {

using Level = logger::Level;

// The plug-in's C interface: 0 means success, outputs are not zero-terminated.
using GetLangListFn = int (*)(const char* appKey, char* out, int size, int* outLength);
using SetLangFn = int (*)(const char* appKey, const char* lang);
using GetTranslateFn = int (*)(const char* text, char* out, int size, int* outLength);
using GetFileFn = int (*)();

constexpr int kBufferSize = 1024;

struct TranslateState {
    std::shared_mutex mutex;
    LibraryHandle library;
    GetLangListFn getLangList = nullptr;
    SetLangFn setLang = nullptr;
    GetTranslateFn getTranslate = nullptr;
    GetFileFn getFile = nullptr;
    std::string currentLang;
};

TranslateState& State()
{
    static TranslateState state;
    return state;
}

template <typename Fn> Fn Lookup(void* library, const char* name)
{
    return reinterpret_cast<Fn>(::dlsym(library, name));
}

// A zeroed output buffer with one spare byte beyond the size handed to the plug-in.
using OutBuffer = std::array<char, kBufferSize + 1>;

bool LengthValid(int length)
{
    return length >= 1 && length <= kBufferSize;
}

} // namespace

int Translate_Load(const std::filesystem::path& library)
{
    Translate_Unload();
    LibraryHandle handle(::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        QUORLIN_LOG(Level::warn, "Translate_Init", "Load library uiresource32.dll fail!");
        const char* why = ::dlerror();
        QUORLIN_LOG(Level::debug, "Translate_Init", "{}", why ? why : library.string());
        return kTranslateLoadFailed;
    }
    TranslateState& state = State();
    std::unique_lock lock(state.mutex);
    state.getLangList = Lookup<GetLangListFn>(handle.get(), "GetLangList");
    state.setLang = Lookup<SetLangFn>(handle.get(), "SetLang");
    state.getTranslate = Lookup<GetTranslateFn>(handle.get(), "GetTranslate");
    state.getFile = Lookup<GetFileFn>(handle.get(), "GetFile");
    state.library = std::move(handle);
    return 0;
}

int Translate_Init()
{
    logger::Start(paths::LogFile(), false);
    return Translate_Load(paths::PluginDir() / kLanguageLibrary);
}

LanguageList ParseLanguageList(std::string_view json)
{
    LanguageList list;
    try {
        const nlohmann::json doc = nlohmann::json::parse(json);
        if (!doc.is_object() || !doc.contains("langs") || !doc["langs"].is_array())
            return list;
        for (const auto& element : doc["langs"]) {
            auto entry = std::make_shared<LanguageInfo>();
            entry->lang = element.value("lang", std::string());
            entry->name = element.value("name", std::string());
            entry->no = element.value("no", std::int32_t{0});
            entry->code = element.value("code", std::int32_t{0});
            entry->order = element.value("order", std::int32_t{0});
            if (!entry->lang.empty() && !entry->name.empty())
                list.push_back(std::move(entry));
        }
    } catch (const std::exception& error) {
        logger::log_stream(spdlog::source_loc{__FILE__, __LINE__, "Translate_GetLangList"}, Level::err, "")
            << error.what();
    }
    return list;
}

LanguageList Translate_GetLangList(const std::string& appKey)
{
    TranslateState& state = State();
    std::shared_lock lock(state.mutex);
    if (!state.getLangList) {
        QUORLIN_LOG(Level::warn, "Translate_GetLangList", "GetLangList function is NULL!");
        return {};
    }
    OutBuffer out{};
    int length = 0;
    const int result = state.getLangList(appKey.c_str(), out.data(), kBufferSize, &length);
    if (result != 0 || !LengthValid(length)) {
        QUORLIN_LOG(Level::warn, "Translate_GetLangList", "GetLangList result code = {}", result);
        return {};
    }
    const std::string_view text(out.data(), static_cast<std::size_t>(length));
    QUORLIN_LOG(Level::info, "Translate_GetLangList", "GetLangList result:{}", text);
    return ParseLanguageList(text);
}

int Translate_SetLang(const std::string& appKey, const std::string& lang)
{
    TranslateState& state = State();
    std::unique_lock lock(state.mutex);
    if (lang.empty()) {
        state.currentLang.clear();
        return 0;
    }
    if (!state.setLang) {
        QUORLIN_LOG(Level::warn, "Translate_SetLang", "SetLang function is NULL!");
        return kTranslateNoSetLang;
    }
    const int result = state.setLang(appKey.c_str(), lang.c_str());
    QUORLIN_LOG(Level::warn, "Translate_SetLang", "SetLang result code = {}", result);
    state.currentLang = (result == 0) ? lang : std::string();
    return result;
}

std::string TranslateU8(std::string_view text)
{
    TranslateState& state = State();
    std::shared_lock lock(state.mutex);
    if (!state.getTranslate || state.currentLang.empty())
        return std::string(text);
    OutBuffer out{};
    int length = 0;
    const std::string key(text); // the plug-in wants a terminated string
    const int result = state.getTranslate(key.c_str(), out.data(), kBufferSize, &length);
    if (result == 0 && LengthValid(length))
        return std::string(out.data(), static_cast<std::size_t>(length));
    QUORLIN_LOG(Level::warn, "TranslateU8", "GetTranslate result code = {}, actual len = {}", result, length);
    return key;
}

std::string TranslateInContext(std::string_view context, std::string_view text)
{
    // gettext's key of an entry with a context: the context, EOT, the text. A library without
    // the entry gives the key back, which is never shown.
    std::string key(context);
    key += '\x04';
    key += text;
    std::string translated = TranslateU8(key);
    return translated == key ? std::string(text) : translated;
}

std::u16string TranslateText(std::string_view text)
{
    return Utf8ToUtf16(TranslateU8(text));
}

std::string Translate_CurrentLang()
{
    std::shared_lock lock(State().mutex);
    return State().currentLang;
}

void Translate_Unload()
{
    TranslateState& state = State();
    std::unique_lock lock(state.mutex);
    state.getLangList = nullptr;
    state.setLang = nullptr;
    state.getTranslate = nullptr;
    state.getFile = nullptr;
    state.currentLang.clear();
    state.library.reset();
}

void Translate_Shutdown()
{
    Translate_Unload();
    logger::Shutdown();
}

namespace {

// Decodes one UTF-8 sequence at the start of `s` (not empty); returns the bytes it used.
// A malformed or overlong sequence gives U+FFFD.
std::size_t DecodeUtf8(std::string_view s, char32_t& cp)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(0);
    std::size_t extra = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        cp = 0xFFFD;
        return 1;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        if (k >= s.size() || (byte(k) & 0xC0) != 0x80) {
            cp = 0xFFFD;
            return k;
        }
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    return extra + 1;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t cp = 0;
        text.remove_prefix(DecodeUtf8(text, cp));
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

} // namespace quorlin
