#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The settings file Printer.ini (paths::SettingsFile()). Every call opens, reads or writes and
// closes the file; nothing is cached, so dialogs always see what other dialogs stored.
// A missing or unreadable file or key gives the default. Writes replace the file atomically and
// report failure by returning false; callers may ignore it.
namespace quorlin {

int ReadSettingInt(std::string_view section, std::string_view key, int defaultValue);

// At most maxCharacters characters (Unicode code points) of the stored text.
inline constexpr std::size_t kSettingTextMax = 127;
std::string ReadSettingText(std::string_view section, std::string_view key, std::string_view defaultText,
                            std::size_t maxCharacters = kSettingTextMax);

bool WriteSettingText(std::string_view section, std::string_view key, std::string_view text);

// True when the key is present in Printer.ini (with any value).
bool HasSetting(std::string_view section, std::string_view key);

// Why Printer.ini exists but cannot be read (a folder, a device, no permission), or nullopt when
// it can be read or is simply absent. Such a file gives the defaults and is never written over.
std::optional<std::string> SettingsFileProblem();
bool WriteSettingInt(std::string_view section, std::string_view key, int value);

// Removes every line of the key from its section, so no value of it stays in the file. True
// when the file holds none afterwards (also when it never did).
bool DeleteSetting(std::string_view section, std::string_view key);

// Writes "a.b.c.d" (most significant byte first) under key in the section "NET".
bool WriteSettingAddress(std::string_view key, std::uint32_t address);

// The profile-call reading of an integer value: leading blanks, an optional sign and decimal
// digits; anything after the digits is ignored, no digits at all read as 0, and values beyond
// the int range are clamped.
int ParseProfileInt(std::string_view text);

// Whole-file helpers, shared with tests.
std::string ReadFileBytes(const std::filesystem::path& path, bool* ok = nullptr);
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace quorlin
