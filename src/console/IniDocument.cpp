#include "console/IniDocument.h"

#include <algorithm>

namespace quorlin {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Name of a "[name]" header line, or nothing when the line is not one.
std::optional<std::string_view> SectionName(std::string_view body)
{
    body = Trim(body);
    if (body.empty() || body.front() != '[')
        return std::nullopt;
    const std::size_t close = body.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(body.substr(1, close - 1));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> SplitKey(std::string_view body)
{
    const std::string_view trimmed = Trim(body);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[')
        return std::nullopt;
    const std::size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyValue{Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1))};
}

// The profile calls drop one pair of matching quotes around a value.
std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool HasLineBreakOrNul(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos;
}

} // namespace

IniDocument::IniDocument(std::string_view text)
{
    if (text.starts_with(kBom)) {
        m_bom = true;
        text.remove_prefix(kBom.size());
    }
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        Line line;
        if (nl == std::string_view::npos) {
            text = {};
        } else {
            text.remove_prefix(nl + 1);
            line.ending = "\n";
        }
        if (!line.ending.empty() && raw.ends_with('\r')) {
            raw.remove_suffix(1);
            line.ending = "\r\n";
        }
        line.body = raw;
        m_lines.push_back(std::move(line));
    }
}

IniDocument::Location IniDocument::locate(std::string_view section, std::string_view key) const
{
    Location at;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const std::string_view body = m_lines[i].body;
        if (auto name = SectionName(body)) {
            if (at.sectionLine != npos)
                break; // end of the first matching section
            if (SameName(*name, Trim(section))) {
                at.sectionLine = i;
                at.insertAt = i + 1;
            }
            continue;
        }
        if (at.sectionLine == npos)
            continue;
        if (!Trim(body).empty())
            at.insertAt = i + 1;
        if (auto kv = SplitKey(body); kv && SameName(kv->key, Trim(key))) {
            at.keyLine = i;
            return at;
        }
    }
    return at;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    const Location at = locate(section, key);
    if (at.keyLine == npos)
        return std::nullopt;
    return std::string(Unquote(SplitKey(m_lines[at.keyLine].body)->value));
}

std::string IniDocument::newLineEnding() const
{
    for (const Line& line : m_lines)
        if (!line.ending.empty())
            return line.ending;
    return "\n";
}

bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value)
{
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty() || HasLineBreakOrNul(section) || HasLineBreakOrNul(key) ||
        HasLineBreakOrNul(value) || section.find(']') != section.npos || key.find('=') != key.npos ||
        key.front() == ';' || key.front() == '[')
        return false;

    const std::string eol = newLineEnding();
    const Location at = locate(section, key);
    if (at.keyLine != npos) {
        // Keep the key as it was spelled in the file.
        Line& line = m_lines[at.keyLine];
        line.body = std::string(SplitKey(line.body)->key) + "=" + std::string(value);
        return true;
    }

    Line entry{std::string(key) + "=" + std::string(value), eol};
    if (at.sectionLine != npos) {
        if (at.insertAt > 0 && m_lines[at.insertAt - 1].ending.empty())
            m_lines[at.insertAt - 1].ending = eol;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at.insertAt), std::move(entry));
        return true;
    }

    if (!m_lines.empty()) {
        if (m_lines.back().ending.empty())
            m_lines.back().ending = eol;
        if (!Trim(m_lines.back().body).empty())
            m_lines.push_back({"", eol});
    }
    m_lines.push_back({"[" + std::string(section) + "]", eol});
    m_lines.push_back(std::move(entry));
    return true;
}

bool IniDocument::remove(std::string_view section, std::string_view key)
{
    const Location at = locate(section, key);
    if (at.keyLine == npos)
        return false;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(at.keyLine));
    return true;
}

std::string IniDocument::text() const
{
    std::string out;
    if (m_bom)
        out += kBom;
    for (const Line& line : m_lines) {
        out += line.body;
        out += line.ending;
    }
    return out;
}

} // namespace quorlin
