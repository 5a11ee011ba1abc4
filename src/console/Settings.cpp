#include "console/Settings.h"

#include "console/FileAccess.h"
#include "console/IniDocument.h"
#include "console/Paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> ReadValue(std::string_view section, std::string_view key)
{
    bool ok = false;
    const std::string bytes = ReadFileBytes(paths::SettingsFile(), &ok);
    if (!ok)
        return std::nullopt;
    return IniDocument(bytes).value(section, key);
}

// Reads the file, lets `change` edit it and writes it back when the edit asks for that.
// change returns false to refuse the edit, and sets `changed` when there is something to write.
template <typename Change> bool ChangeFile(Change change)
{
    const fs::path file = paths::SettingsFile();
    bool existed = false;
    IniDocument doc(ReadFileBytes(file, &existed));
    if (!existed) {
        std::error_code ec;
        if (fs::exists(file, ec))
            return false; // present but unreadable: never replace what we could not read
        fs::create_directories(file.parent_path(), ec);
    }
    bool changed = false;
    return change(doc, changed) && (!changed || WriteFileAtomically(file, doc.text()));
}

bool WriteValue(std::string_view section, std::string_view key, std::string_view value)
{
    return ChangeFile([&](IniDocument& doc, bool& changed) { return changed = doc.set(section, key, value); });
}

// Cuts UTF-8 text after `max` code points without splitting a sequence.
std::string CutCodePoints(std::string text, std::size_t max)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (count++ == max) {
            text.resize(i);
            break;
        }
    }
    return text;
}

} // namespace

std::string ReadFileBytes(const fs::path& path, bool* ok)
{
    if (ok)
        *ok = false;
    const OpenedFile file = OpenRegularFile(path);
    if (!file.valid())
        return {};
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (ok)
        *ok = true;
    return bytes;
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes)
{
    std::string temp = path.string() + ".XXXXXX";
    const link::UniqueFd file(::mkstemp(temp.data()));
    if (!file.valid())
        return false;
    struct stat st {};
    const mode_t mode = (::stat(path.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(file.get(), mode) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(file.get()) == 0;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

int ParseProfileInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

int ReadSettingInt(std::string_view section, std::string_view key, int defaultValue)
{
    const auto value = ReadValue(section, key);
    return (value && !value->empty()) ? ParseProfileInt(*value) : defaultValue;
}

std::string ReadSettingText(std::string_view section, std::string_view key, std::string_view defaultText,
                            std::size_t maxCharacters)
{
    const auto value = ReadValue(section, key);
    return CutCodePoints(value ? *value : std::string(defaultText), std::min(maxCharacters, kSettingTextMax));
}

bool WriteSettingText(std::string_view section, std::string_view key, std::string_view text)
{
    return WriteValue(section, key, text);
}

bool HasSetting(std::string_view section, std::string_view key)
{
    return ReadValue(section, key).has_value();
}

std::optional<std::string> SettingsFileProblem()
{
    const fs::path file = paths::SettingsFile();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec)) && !fs::exists(file, ec))
        return std::nullopt;
    const OpenedFile opened = OpenRegularFile(file);
    if (opened.valid())
        return std::nullopt;
    return file.string() + ": " + opened.why;
}

bool WriteSettingInt(std::string_view section, std::string_view key, int value)
{
    return WriteValue(section, key, fmt::format("{}", value));
}

bool DeleteSetting(std::string_view section, std::string_view key)
{
    return ChangeFile([&](IniDocument& doc, bool& changed) {
        while (doc.remove(section, key))
            changed = true;
        return true;
    });
}

bool WriteSettingAddress(std::string_view key, std::uint32_t address)
{
    return WriteValue(
        "NET", key,
        fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF));
}

} // namespace quorlin
