#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

// One gettext catalogue read from a .po file: its header fields and its msgid -> msgstr pairs.
// Entries marked fuzzy and untranslated entries are left out, as gettext itself does; an entry
// with a context is kept under gettext's key: the context, EOT (04), the msgid. Malformed lines
// are skipped; reading never fails.
struct PoCatalog {
    std::unordered_map<std::string, std::string> header; // "Language" -> "zh_CN", ...
    std::unordered_map<std::string, std::string> messages;

    static PoCatalog parse(std::string_view text);
    std::string headerField(const std::string& name) const;
};
