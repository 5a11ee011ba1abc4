#include "commands/QueueTicket.h"

#include "commands/SettingText.h"
#include "imaging/ImageCommand.h"

namespace quorlin::commands {
namespace {

constexpr int kSizeMin = 1, kSizeMax = 8;

std::uint8_t Bcd(int value)
{
    return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}

// GS ! value for a size of 1 to 8: the same magnification across and down.
std::uint8_t SizeByte(int size)
{
    return static_cast<std::uint8_t>((size - 1) * 0x11);
}

std::optional<Refusal> CheckRanges(const QueueTicket& t)
{
    if (t.year < kQueueFirstYear || t.year > kQueueLastYear)
        return Refusal{"Queue tickets take dates from %1 to %2 only.",
                       {std::to_string(kQueueFirstYear), std::to_string(kQueueLastYear)},
                       "date",
                       "a date from 2000-01-01 to 2099-12-31"};
    struct Check {
        const char* field;
        int value, min, max;
    };
    const int lastAlign = static_cast<int>(kAlignments.size()) - 1;
    const Check checks[] = {
        {"initialValue", t.initialValue, kQueueInitialMin, kQueueInitialMax},
        {"month", t.month, 1, 12},
        {"day", t.day, 1, 31},
        {"copies", t.copies, 1, 2},
        {"topicSize", t.topicSize, kSizeMin, kSizeMax},
        {"topicAlign", t.topicAlign, 0, lastAlign},
        {"numberSize", t.numberSize, kSizeMin, kSizeMax},
        {"numberAlign", t.numberAlign, 0, lastAlign},
    };
    for (const Check& c : checks)
        if (c.value < c.min || c.value > c.max)
            return OutOfRange(c.field, c.min, c.max);
    const std::chrono::year_month_day date{std::chrono::year{t.year},
                                           std::chrono::month{static_cast<unsigned>(t.month)},
                                           std::chrono::day{static_cast<unsigned>(t.day)}};
    if (!date.ok())
        return Refusal{"There is no date %1-%2-%3.",
                       {std::to_string(t.year), std::to_string(t.month), std::to_string(t.day)},
                       "date",
                       "a date from 2000-01-01 to 2099-12-31"};
    return std::nullopt;
}

// Queue function 01: on or off, the counter start less one, the fixed byte 01, a BCD date.
std::string QueueSettings(bool on, int start, std::uint8_t yy, std::uint8_t mm, std::uint8_t dd)
{
    return Vendor({0x84, 0x01, static_cast<std::uint8_t>(on ? 0x01 : 0x00), static_cast<std::uint8_t>(start & 0xFF),
                   static_cast<std::uint8_t>((start >> 8) & 0xFF), 0x01, yy, mm, dd, 0x00});
}

std::string TemplateBlock(const QueueTicket& t, const std::string& topic, bool withLogo)
{
    std::string block = QueueSettings(true, t.initialValue - 1, Bcd(t.year - 2000), Bcd(t.month), Bcd(t.day));
    block += Vendor({0x84, 0x05, static_cast<std::uint8_t>(t.copies)});
    // Template: ESC @, GS ! topic size, ESC E 1 (bold), ESC a topic alignment.
    block += Vendor({0x84, 0x02, 0x1B, 0x40, 0x1D, 0x21, SizeByte(t.topicSize), 0x1B, 0x45, 0x01, 0x1B, 0x61,
                     static_cast<std::uint8_t>(t.topicAlign)});
    if (withLogo)
        block += Bytes({0x1C, 0x70, 0x01, 0x00, 0x0A}); // FS p 1 0: NV bit image 1, then LF
    block += topic;
    // The number where the printer puts "@cnt", the date where it puts "@date", then a full cut.
    block +=
        Bytes({0x0A, 0x0A, 0x1D, 0x21, SizeByte(t.numberSize), 0x1B, 0x61, static_cast<std::uint8_t>(t.numberAlign)});
    block += "@cnt" + Bytes({0x1B, 0x4A, 0xFF, 0x0A, 0x1D, 0x21, 0x00, 0x1B, 0x21, 0x20});
    block += "@date" + Bytes({0x1B, 0x4A, 0xFF, 0x1B, 0x4A, 0x30, 0x1D, 0x56, 0x00});
    block += "@end" + Bytes({0x00});
    return block;
}

} // namespace

Built SetQueueTicket(const QueueTicket& ticket, int codePage)
{
    if (auto refusal = CheckRanges(ticket))
        return *refusal;
    const auto encoded = EncodeSettingText(ticket.topic, codePage, {"topic", "topic"});
    if (const auto* refused = std::get_if<Refusal>(&encoded))
        return *refused;
    const std::string* topic = &std::get<std::string>(encoded);
    const bool withLogo = !ticket.logoPath.empty();
    const std::size_t max = withLogo ? kQueueTopicMaxWithLogo : kQueueTopicMax;
    if (topic->size() > max)
        return Refusal{"The topic may hold at most %1 bytes.",
                       {std::to_string(max)},
                       "topic",
                       "at most " + std::to_string(max) + " bytes"};
    // The printer would end the template there and print the rest at once.
    if (topic->find("@end") != std::string::npos)
        return Refusal{"The topic may not hold \"@end\".", {}, "topic", "a text without \"@end\""};
    std::vector<Block> blocks;
    if (withLogo) {
        vesk::ImageCommand logo;
        if (logo.appendLogoSet({ticket.logoPath}, kQueueLogoMaxWidth) != 1)
            return Refusal{"Load Bitmap Fail!", {}, "logo", "a picture file"};
        blocks.push_back({std::string(logo.bytes().begin(), logo.bytes().end()), kQueueLogoPause});
    }
    blocks.push_back({TemplateBlock(ticket, *topic, withLogo)});
    return WithSettingTextCodePage(blocks, codePage);
}

Built QueueOff()
{
    return QueueSettings(false, 0, 0x15, 0x11, 0x19);
}

} // namespace quorlin::commands
