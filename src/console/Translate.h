#pragma once

#include <fmt/printf.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The translation service: every English user-interface text is a key passed through it. It asks
// the language plug-in (libuiresource.so beside the program) for the languages it offers and for
// translations; with no plug-in, or no language chosen, every text passes unchanged.
// Written only by the user-interface thread (Init, SetLang, Shutdown); translations may be asked
// for from any thread.
namespace quorlin {

inline constexpr const char* kTranslateAppKey = "Zorvane_V1";
inline constexpr const char* kLanguageLibrary = "libuiresource.so";

// Result codes of the service itself.
inline constexpr int kTranslateLoadFailed = 4;
inline constexpr int kTranslateNoSetLang = 5;

struct LanguageInfo {
    std::string lang; // identifier passed to SetLang
    std::string name; // display name, UTF-8
    std::int32_t no = 0;
    std::int32_t code = 0;
    std::int32_t order = 0;
};
using LanguageList = std::vector<std::shared_ptr<LanguageInfo>>;

// Starts the diagnostic log, then loads the language plug-in from the program's library folder.
// 0 on success, kTranslateLoadFailed when the plug-in cannot be loaded.
int Translate_Init();

// Loads the plug-in at `library` (an absolute path) without starting the log.
int Translate_Load(const std::filesystem::path& library);

LanguageList Translate_GetLangList(const std::string& appKey);
int Translate_SetLang(const std::string& appKey, const std::string& lang);
std::string TranslateU8(std::string_view text);
// The translation of `text` where the same English text means something else elsewhere ("Stop"
// of a running job, not of the monitor): the catalogue's entry of `context` for it (gettext's
// msgctxt), else `text` unchanged.
std::string TranslateInContext(std::string_view context, std::string_view text);
std::u16string TranslateText(std::string_view text);

// A translated printf-style text ("recv data error,socket err:%d"). A translation whose
// placeholders do not fit the arguments falls back to the English key.
template <typename... Args> std::string TranslateFormat(const char* key, const Args&... args)
{
    try {
        return fmt::sprintf(TranslateU8(key), args...);
    } catch (const fmt::format_error&) {
        return fmt::sprintf(key, args...);
    }
}

// The current language identifier; empty while texts pass unchanged.
std::string Translate_CurrentLang();

// Unloads the plug-in, then writes the log's END banner and stops the log.
void Translate_Shutdown();

// Unloads the plug-in only (the log keeps running).
void Translate_Unload();

// Reads the plug-in's JSON language list: the entries of the "langs" array, in order, that have
// both "lang" and "name". Reading stops at the first malformed element (logged as an error).
LanguageList ParseLanguageList(std::string_view json);

// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

} // namespace quorlin
