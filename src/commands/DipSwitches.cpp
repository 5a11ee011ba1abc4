#include "commands/DipSwitches.h"

#include "commands/ChoiceList.h"

namespace quorlin::commands {
namespace {

constexpr std::size_t kP76EPaperGroup = 5; // "58mm Select"

Built SwitchByteCommand(std::uint8_t b)
{
    return Vendor({0xBF, b, 0x00});
}

} // namespace

std::span<const DipGroup> DipGroups(DipFamily family)
{
    switch (family) {
    case DipFamily::P58:
        return kP58DipGroups;
    case DipFamily::P76E:
        return kP76EDipGroups;
    case DipFamily::P80:
        return kP80DipGroups;
    }
    return {};
}

std::span<const DipBitsChoice> DipExtraChoices(DipFamily family)
{
    switch (family) {
    case DipFamily::P58:
        return {};
    case DipFamily::P76E:
        return kP76ECharsPerLine;
    case DipFamily::P80:
        return kP80Speeds;
    }
    return {};
}

std::uint8_t DipByte(DipFamily family, const DipChoices& choices)
{
    const auto groups = DipGroups(family);
    std::uint8_t b = 0;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (choices.groups[i] == 1)
            b |= groups[i].bit;
    if (const DipBitsChoice* extra = ChoiceAt(DipExtraChoices(family), choices.extra)) {
        // P76E: the paper-width bit 6 comes from its own group, bit 7 from the choice.
        b |= family == DipFamily::P76E ? (extra->bits & 0x80) : extra->bits;
    }
    return b;
}

DipChoices DipChoicesFromStored(DipFamily family, int stored)
{
    const auto b = static_cast<std::uint8_t>(stored & 0xFF);
    const auto groups = DipGroups(family);
    DipChoices choices;
    for (std::size_t i = 0; i < groups.size(); ++i)
        choices.groups[i] = (b & groups[i].bit) ? 1 : 0;
    const auto extras = DipExtraChoices(family);
    for (std::size_t i = 0; i < extras.size(); ++i)
        if ((b & 0xC0) == extras[i].bits)
            choices.extra = static_cast<int>(i);
    return choices;
}

DipChoices DipTieCharsPerLine(const DipChoices& choices, bool charsPerLineChanged)
{
    DipChoices tied = choices;
    const bool firstForWidth = choices.extra % 2 == 0;
    if (charsPerLineChanged)
        tied.groups[kP76EPaperGroup] = choices.extra >= 2 ? 1 : 0;
    else
        tied.extra = (choices.groups[kP76EPaperGroup] == 1 ? 2 : 0) + (firstForWidth ? 0 : 1);
    return tied;
}

int DipStoredValue(std::uint8_t switchByte)
{
    return static_cast<std::int8_t>(switchByte);
}

Built SetDipSwitches(DipFamily family, const DipChoices& choices)
{
    const auto groups = DipGroups(family);
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (choices.groups[i] != 0 && choices.groups[i] != 1)
            return NotOneOf(std::string(groups[i].name), std::to_string(choices.groups[i]), "0, 1");
    const auto extras = DipExtraChoices(family);
    if (!extras.empty() && !ChoiceAt(extras, choices.extra))
        return NoSuchChoice(family == DipFamily::P80 ? "speed" : "chars-per-line", extras, choices.extra);
    return SwitchByteCommand(DipByte(family, choices));
}

Built SetDipSwitchByte(int value)
{
    if (value < -128 || value > 255)
        return OutOfRange("value", -128, 255);
    return SwitchByteCommand(static_cast<std::uint8_t>(value & 0xFF));
}

} // namespace quorlin::commands
