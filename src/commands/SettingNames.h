#pragma once

#include "commands/CommandResult.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The printer settings by command-line name, for `quorlinctl set NAME VALUE [OPTIONS]` and
// `set --list`. Each row names the dialog label it mirrors, its accepted values and options, and
// builds the same blocks as the dialog from the typed words.
namespace quorlin::commands {

// The typed words of one `set`: VALUE (empty for settings that take only options) and the options
// given, by their full name ("--second" -> "12").
struct SettingArgs {
    std::string value;
    std::map<std::string, std::string, std::less<>> options;
};

struct SettingOption {
    std::string_view name;     // "--take-timeout"
    std::string_view allowed;  // "0 to 65535"
    std::string_view fallback; // what an option not given stands for, in words
};

struct SettingName {
    std::string_view name;     // "width"
    std::string_view labelKey; // the dialog's label, an English key ("Width Settings:")
    std::string allowed;       // the accepted VALUE words ("48mm, 52mm, ...")
    std::vector<SettingOption> options;
    Built (*build)(const SettingArgs& args);
    // What this computer keeps of the setting (Printer.ini), done once a printer took it (see
    // KeepWhenReached); false when the file could not be written. nullptr when nothing is kept.
    bool (*remember)(const SettingArgs& args) = nullptr;
};

// Every setting, in the order `set --list` shows them.
const std::vector<SettingName>& SettingNames();
const SettingName* FindSettingName(std::string_view name);

// Builds the setting `name` from its words. Refuses an unknown name, an option the setting does
// not take and values outside the accepted ones; the refusal's `allowed` lists what would do.
Built BuildSetting(std::string_view name, const SettingArgs& args);

} // namespace quorlin::commands
