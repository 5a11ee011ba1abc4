#include "commands/BlackMark.h"

#include "console/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorlin::commands {
namespace {

constexpr int kDotsPerMm = 8;
constexpr double kImpactStepMm = 0.176; // the impact printer's feed step
constexpr int kImpactCutBaseMm = 45;    // mark sensor to cutter of the impact printer
constexpr int kImpactPrintBaseMm = 20;  // print head to cutter of the impact printer
constexpr int kPos76 = 1;               // printer class POS-76
constexpr int kGbk = 936;               // the test texts are Chinese, always sent as GBK

std::optional<Refusal> CheckValues(const BlackMarkValues& v)
{
    // The dialog's reading order: offset, length, print-to-cut (free), direction, width.
    const std::pair<BlackMarkLimit, int> checks[] = {{kCutOffsetLimit, v.cutOffset},
                                                     {kMaxLengthLimit, v.maxLength},
                                                     {kDirectionLimit, v.direction},
                                                     {kMaxWidthLimit, v.maxWidth}};
    for (const auto& [limit, value] : checks)
        if (value < limit.min || value > limit.max)
            return OutOfRange(limit.field, limit.min, limit.max);
    return std::nullopt;
}

// Millimetres as impact-printer steps, truncated toward zero.
std::int64_t ImpactSteps(int millimetres)
{
    return static_cast<std::int64_t>(std::trunc(millimetres / kImpactStepMm));
}

// GS ( F a m nL nH with the block's trailing NUL: a 1 print start, 2 cutting position.
std::string PositionCommand(std::uint8_t a, int direction, std::int64_t value)
{
    return Bytes({0x1D, 0x28, 0x46, 0x04, 0x00, a, static_cast<std::uint8_t>(direction),
                  static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF), 0x00});
}

std::string DotsCommand(std::uint8_t function, int millimetres)
{
    const int dots = millimetres * kDotsPerMm;
    return Vendor({function, 0x04, 0x05, 0x06, static_cast<std::uint8_t>(dots & 0xFF),
                   static_cast<std::uint8_t>((dots >> 8) & 0xFF), 0x00});
}

// Length of the GBK character that starts with `lead`.
std::size_t GbkCharLength(unsigned char lead)
{
    return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
}

// One test line: UTF-8 text as a block of `size` GBK bytes.
std::optional<std::string> TestLine(std::size_t size, std::string_view text)
{
    const auto gbk = EncodeCodePage(kGbk, text);
    if (!gbk)
        return std::nullopt;
    return GbkLineBlock(size, *gbk);
}

// The same with the number in its place.
std::optional<std::string> TestLine(std::size_t size, std::string_view before, long long number, std::string_view after)
{
    return TestLine(size, std::string(before) + std::to_string(number) + std::string(after));
}

// Blocks made of fixed bytes and test lines; refused only when GBK is missing on this system.
Built TestPrint(std::initializer_list<std::optional<std::string>> parts)
{
    std::vector<Block> blocks;
    for (const auto& part : parts) {
        if (!part)
            return NoConversion(kGbk);
        blocks.push_back({*part});
    }
    return blocks;
}

const char* DirectionText(int direction)
{
    return direction == 1 ? "(退纸方向)处 " : "(进纸方向)处 ";
}

} // namespace

std::string GbkLineBlock(std::size_t size, std::string line)
{
    if (line.size() > size) {
        line.pop_back(); // the line feed, put back after the cut
        std::size_t keep = 0;
        while (keep < line.size() && keep + GbkCharLength(static_cast<unsigned char>(line[keep])) < size)
            keep += GbkCharLength(static_cast<unsigned char>(line[keep]));
        line.resize(std::min(keep, line.size()));
        line += '\n';
    }
    line.resize(size, '\0');
    return line;
}

Built OpenBlackMark()
{
    return Vendor({0x80, 0x04, 0x05, 0x06, 0x44});
}

Built CloseBlackMark()
{
    return Vendor({0x80, 0x04, 0x05, 0x06, 0x66, 0x00});
}

Built SetBlackMarkMaxLength(const BlackMarkValues& values)
{
    if (auto refusal = CheckValues(values))
        return *refusal;
    return DotsCommand(0x81, values.maxLength);
}

Built SetBlackMarkMaxWidth(const BlackMarkValues& values)
{
    if (auto refusal = CheckValues(values))
        return *refusal;
    return DotsCommand(0x82, values.maxWidth);
}

Built SetBlackMarkCutPosition(const BlackMarkValues& values, BlackMarkMode mode, int printerClass)
{
    if (auto refusal = CheckValues(values))
        return *refusal;
    const int o = values.cutOffset;
    std::int64_t v = printerClass == kPos76 ? 0 : static_cast<std::int64_t>(o) * kDotsPerMm;
    if (mode == BlackMarkMode::Mode76)
        v = o <= kImpactCutBaseMm ? ImpactSteps(kImpactCutBaseMm - o)
                                  : ImpactSteps(values.maxLength - o + kImpactCutBaseMm);
    return PositionCommand(0x02, values.direction, v);
}

Built SetBlackMarkPrintStart(const BlackMarkValues& values, BlackMarkMode mode, int printerClass)
{
    if (auto refusal = CheckValues(values))
        return *refusal;
    // The print start is a value of its own: an earlier cutting position never carries into it.
    const long long p = values.printToCut;
    std::int64_t v = printerClass == kPos76 ? 0 : p * kDotsPerMm;
    if (mode == BlackMarkMode::Mode76)
        v = static_cast<std::int64_t>(std::trunc((p + kImpactPrintBaseMm) / kImpactStepMm));
    return PositionCommand(0x01, values.direction, v);
}

Built BlackMarkFeedToCutTest(const BlackMarkValues& values)
{
    return TestPrint(
        {TestLine(40, "      走纸到下一个切纸位置处切纸测试\n"),
         TestLine(40, std::string("           距黑标") + DirectionText(values.direction), values.cutOffset, " mm\n"),
         Bytes({0x0A, 0x1D, 0x56, 0x01})}); // LF, GS V 1: partial cut
}

Built BlackMarkFeedToPrintStartTest(const BlackMarkValues& values)
{
    return TestPrint({Bytes({0x1D, 0x0C}), // GS FF: feed to the print starting position
                      TestLine(42, "          下一个打印在此处！\n"),
                      TestLine(40, "           距切撕纸处 ", values.printToCut, " mm\n")});
}

Built BlackMarkTicketTest(const BlackMarkValues& values)
{
    return TestPrint(
        {Bytes({0x1D, 0x0C}), TestLine(50, "    从此处位置开始打印,距切撕纸处 ", values.printToCut, " mm\n"),
         TestLine(50, std::string("    切纸位置: 距黑标") + DirectionText(values.direction), values.cutOffset, " mm\n"),
         Bytes({0x1D, 0x56, 0x30})}); // GS V 48: full cut
}

} // namespace quorlin::commands
