#include "commands/SettingText.h"

#include "console/CodePage.h"
#include "console/Translate.h"

#include <array>
#include <atomic>

namespace quorlin::commands {
namespace {

// UTF-16 and UTF-32, both byte orders.
constexpr std::array kWideCodePages{1200, 1201, 65005, 65006};

// The character at `position` (1 = the first) of the precomposed text, as UTF-8.
std::string CharacterAt(std::string_view utf8, std::size_t position)
{
    // UTF-8 itself holds every character: the character's own bytes come back.
    const auto all = EncodeCodePage(65001, utf8).value_or("");
    std::size_t count = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if ((static_cast<unsigned char>(all[i]) & 0xC0) == 0x80 || ++count != position)
            continue;
        std::size_t end = i + 1;
        while (end < all.size() && (static_cast<unsigned char>(all[end]) & 0xC0) == 0x80)
            ++end;
        return all.substr(i, end - i);
    }
    return {};
}

} // namespace

int SettingTextCodePage(int inputCodePage)
{
    for (int wide : kWideCodePages)
        if (wide == inputCodePage)
            return kSettingTextFallbackCodePage;
    return inputCodePage;
}

std::variant<std::string, Refusal> EncodeSettingText(std::string_view utf8, int inputCodePage,
                                                     const SettingTextField& text)
{
    const int codePage = SettingTextCodePage(inputCodePage);
    std::size_t unencodable = 0;
    auto bytes = EncodeCodePage(codePage, utf8, &unencodable);
    if (!bytes)
        return NoConversion(codePage);
    if (unencodable == 0)
        return std::move(*bytes);
    const std::string label = TranslateU8(text.label);
    const std::string page = std::to_string(codePage);
    if (text.secret)
        return Refusal{"%1: the character at position %2 is not in code page %3.",
                       {label, std::to_string(unencodable), page},
                       std::string(text.field),
                       ""};
    return Refusal{"%1: the character \"%2\" at position %3 is not in code page %4.",
                   {label, CharacterAt(utf8, unencodable), std::to_string(unencodable), page},
                   std::string(text.field),
                   ""};
}

Built WithSettingTextCodePage(Built built, int inputCodePage)
{
    if (built.ok() && SettingTextCodePage(inputCodePage) != inputCodePage)
        built.setTextCodePage({inputCodePage, SettingTextCodePage(inputCodePage)});
    return built;
}

std::optional<std::string> TakeSettingTextNote(const Built& built)
{
    // One note per input code page: the technician hears of it once, not on every send.
    static std::atomic<int> noted{0};
    const auto swap = built.textCodePage();
    if (!swap || noted.exchange(swap->asked) == swap->asked)
        return std::nullopt;
    return FillMessage("Texts in setting commands go out in code page %1: the input code page %2 would put zero "
                       "bytes inside them.",
                       {std::to_string(swap->used), std::to_string(swap->asked)});
}

} // namespace quorlin::commands
