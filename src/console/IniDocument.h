#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin {

// A Windows initialisation file held as its original lines, so that a change rewrites one line
// and keeps every other section, key, comment, blank line, byte-order mark and line ending.
// Lookup follows the Windows profile calls: the first section and the first key of a name win,
// names compare without regard to ASCII case, blanks around names and values are ignored, and
// lines that are neither a section header nor a key are skipped.
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string_view text);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Sets or adds key=value. Refuses (returns false) names or values that would break the
    // line structure: line breaks or NUL anywhere, "=" in a key, "]" in a section name.
    bool set(std::string_view section, std::string_view key, std::string_view value);

    // Removes the key's line (the one value() finds); false when there was none.
    bool remove(std::string_view section, std::string_view key);

    std::string text() const;

private:
    struct Line {
        std::string body;   // without the line ending
        std::string ending; // "\r\n", "\n" or "" for a last line without one
    };
    struct Location {
        std::size_t sectionLine = npos; // header line of the section
        std::size_t keyLine = npos;
        std::size_t insertAt = npos; // where a new key of this section goes
    };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    Location locate(std::string_view section, std::string_view key) const;
    std::string newLineEnding() const;

    bool m_bom = false;
    std::vector<Line> m_lines;
};

} // namespace quorlin
