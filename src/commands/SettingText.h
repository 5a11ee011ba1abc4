#pragma once

#include "commands/CommandResult.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// Texts typed into the setting dialogs (SSID, WiFi password and command, Bluetooth name and
// command, QR text, queue topic) travel inside fixed blocks whose parts end in zero bytes. They
// are therefore never written in UTF-16 or UTF-32, whose characters hold zero bytes: with such an
// input code page they use code page 936. A character the code page lacks is refused with its
// position, never sent as '?'.
namespace quorlin::commands {

inline constexpr int kSettingTextFallbackCodePage = 936;

// The code page setting texts are written in when `inputCodePage` is the input code page.
int SettingTextCodePage(int inputCodePage);

// One typed text: the control that holds it (the refusal's field), what it is in words (an
// English key, "SSID") and whether it is a secret, whose characters a refusal never shows.
struct SettingTextField {
    std::string_view field;
    std::string_view label;
    bool secret = false;
};

// The text's bytes in SettingTextCodePage(inputCodePage), or why they cannot be sent.
std::variant<std::string, Refusal> EncodeSettingText(std::string_view utf8, int inputCodePage,
                                                     const SettingTextField& text);

// `built` marked with the code page its texts went out in, when that is not the input code page.
Built WithSettingTextCodePage(Built built, int inputCodePage);

// The status-line note that setting texts went out in another code page than the input code page,
// in the interface language: given the first time a built command shows it for that input code
// page in this process, then no more.
std::optional<std::string> TakeSettingTextNote(const Built& built);

} // namespace quorlin::commands
