#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

// One gettext catalogue read from a .po file: its header fields and its msgid -> msgstr pairs.
// Entries marked fuzzy, entries with a context and untranslated entries are left out, as
// gettext itself does. Malformed lines are skipped; reading never fails.
struct PoCatalog {
    std::unordered_map<std::string, std::string> header; // "Language" -> "zh_CN", ...
    std::unordered_map<std::string, std::string> messages;

    static PoCatalog parse(std::string_view text);
    std::string headerField(const std::string& name) const;
};
