#include "PoCatalog.h"

#include <optional>

namespace {

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The contents of a C-style quoted string with its escapes resolved; nothing if not quoted.
std::optional<std::string> Unescape(std::string_view quoted)
{
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return std::nullopt;
    quoted = quoted.substr(1, quoted.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] != '\\' || i + 1 == quoted.size()) {
            out.push_back(quoted[i]);
            continue;
        }
        switch (const char c = quoted[++i]) {
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 'a':
            out.push_back('\a');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'v':
            out.push_back('\v');
            break;
        default:
            out.push_back(c);
            break; // \" \\ and anything unknown
        }
    }
    return out;
}

struct Entry {
    std::string id;
    std::string str;
    std::string context;
    bool fuzzy = false;
    bool hasContext = false;
    bool hasId = false;
    std::string* target = nullptr; // where continuation lines go
};

void ParseHeader(std::string_view text, PoCatalog& catalog)
{
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos)
            catalog.header[std::string(TrimBlanks(line.substr(0, colon)))] =
                std::string(TrimBlanks(line.substr(colon + 1)));
    }
}

void Finish(Entry& entry, PoCatalog& catalog)
{
    if (entry.hasId && !entry.fuzzy) {
        if (entry.id.empty() && !entry.hasContext)
            ParseHeader(entry.str, catalog);
        else if (!entry.str.empty())
            catalog.messages.emplace(entry.hasContext ? entry.context + '\x04' + entry.id : entry.id, entry.str);
    }
    entry = Entry{};
}

} // namespace

PoCatalog PoCatalog::parse(std::string_view text)
{
    PoCatalog catalog;
    Entry entry;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);

        if (line.starts_with("#,")) {
            if (entry.hasId)
                Finish(entry, catalog);
            entry.fuzzy = entry.fuzzy || line.find("fuzzy") != std::string_view::npos;
        } else if (line.starts_with("msgctxt")) {
            if (entry.hasId)
                Finish(entry, catalog);
            entry.hasContext = true;
            entry.context = Unescape(TrimBlanks(line.substr(7))).value_or("");
            entry.target = &entry.context;
        } else if (line.starts_with("msgid_plural")) {
            entry.target = nullptr;
        } else if (line.starts_with("msgid")) {
            if (entry.hasId)
                Finish(entry, catalog);
            entry.hasId = true;
            entry.id = Unescape(TrimBlanks(line.substr(5))).value_or("");
            entry.target = &entry.id;
        } else if (line.starts_with("msgstr[0]") || (line.starts_with("msgstr") && !line.starts_with("msgstr["))) {
            const std::size_t start = line.starts_with("msgstr[0]") ? 9 : 6;
            entry.str = Unescape(TrimBlanks(line.substr(start))).value_or("");
            entry.target = &entry.str;
        } else if (line.starts_with("msgstr[")) {
            entry.target = nullptr; // only the singular form is used
        } else if (line.starts_with("\"") && entry.target) {
            *entry.target += Unescape(line).value_or("");
        }
    }
    Finish(entry, catalog);
    return catalog;
}

std::string PoCatalog::headerField(const std::string& name) const
{
    const auto it = header.find(name);
    return it == header.end() ? std::string() : it->second;
}
