#include "commands/AdvancedCommands.h"

#include "commands/ChoiceList.h"
#include "commands/CodePageLists.h"

namespace quorlin::commands {
namespace {

// The block of a list whose entries carry one parameter byte.
template <std::size_t N>
Built WithChoice(const std::array<ListChoice, N>& list, int position, const char* field,
                 std::string (*block)(std::uint8_t value))
{
    const ListChoice* choice = ChoiceAt(list, position);
    if (!choice)
        return NoSuchChoice(field, list, position);
    return block(choice->value);
}

template <std::size_t N> Built Fixed(const std::array<FixedChoice, N>& list, int position, const char* field)
{
    const FixedChoice* choice = ChoiceAt(list, position);
    if (!choice)
        return NoSuchChoice(field, list, position);
    return std::string(choice->bytes);
}

bool InRange(long long value, long long min, long long max)
{
    return value >= min && value <= max;
}

} // namespace

Built PrintHLine()
{
    return Bytes({0x02, 0x03, 0x80, 0x00});
}

Built SetDelta(int position)
{
    return WithChoice(kDeltaValues, position, "delta", [](std::uint8_t d) {
        return Bytes({0x02, 0x04, 0x80, d, 0x00});
    });
}

Built SetImpactDensity(int position)
{
    return WithChoice(kImpactDensities, position, "impactDensity", [](std::uint8_t v) {
        return Vendor({0x60, 0x04, 0x05, 0x06, v, 0x0A, 0x00});
    });
}

Built SetBuzzer(int position)
{
    // 42 65 65 70: "Beep".
    return WithChoice(kBuzzerChoices, position, "buzzer", [](std::uint8_t v) {
        return Vendor({0x42, 0x65, 0x65, 0x70, v, 0x0A, 0x00});
    });
}

Built SetDefaultCodeTable(int position)
{
    const std::string_view* entry = ChoiceAt(kPrinterCodeTables, position);
    if (!entry)
        return OutOfRange("codeTable", 0, static_cast<long long>(kPrinterCodeTables.size()) - 1);
    return Vendor({0xFF, static_cast<std::uint8_t>(EntryNumber(*entry)), 0x0A, 0x00});
}

std::string CodePageSample()
{
    // CR LF, ESC @, FS . (single-byte mode), ESC ! 0, then every byte from 80 to FF.
    std::string sample = Bytes({0x0D, 0x0A, 0x1B, 0x40, 0x1C, 0x2E, 0x1B, 0x21, 0x00});
    for (int b = 0x80; b <= 0xFF; ++b)
        sample += static_cast<char>(b);
    // Five NULs, LF, ESC @, GS V 65 72 (feed and cut), FS & (double-byte mode back), NUL.
    sample += Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x1B, 0x40, 0x1D, 0x56, 0x41, 0x48, 0x1C, 0x26, 0x00});
    return sample;
}

Built PrintCodePageSample()
{
    const std::string sample = CodePageSample();
    return std::vector<Block>{{Bytes({0x1B, 0x4D, 0x01})}, {sample}, {Bytes({0x1B, 0x4D, 0x00})}, {sample}};
}

Built PrintBarcodeTest(int type, int height)
{
    const BarcodeTest* test = ChoiceAt(kBarcodeTests, type);
    if (!test)
        return OutOfRange("barcodeType", 0, static_cast<long long>(kBarcodeTests.size()) - 1);
    if (!InRange(height, kBarcodeHeightMin, kBarcodeHeightMax))
        return OutOfRange("barcodeHeight", kBarcodeHeightMin, kBarcodeHeightMax);
    const auto h = static_cast<std::uint8_t>(height);
    // ESC @, ESC a 1 (centred), GS H 0 (no text under the bars), GS w, GS h, GS k m n data.
    std::string block = Bytes({0x1B, 0x40, 0x1B, 0x61, 0x01, 0x1D, 0x48, 0x00, 0x1D, 0x77, test->moduleWidth, 0x1D,
                               0x68, h, 0x1D, 0x6B, test->system, static_cast<std::uint8_t>(test->data.size())});
    block += test->data;
    block += test->caption;
    block += Bytes({0x0A, 0x0A, 0x1B, 0x40, 0x00});
    return block;
}

Built SetSensitivity(int sensitivity, std::optional<int> second)
{
    for (const auto& [field, value] : {std::pair{"sensitivity", sensitivity}, std::pair{"second", second.value_or(1)}})
        if (!InRange(value, kSensitivityMin, kSensitivityMax))
            return OutOfRange(field, kSensitivityMin, kSensitivityMax);
    std::vector<Block> blocks{{Vendor({0x83, 0x04, 0x05, 0x06, 0x30, static_cast<std::uint8_t>(sensitivity)})}};
    if (second)
        blocks.push_back({Vendor({0x83, 0x04, 0x05, 0x06, 0x31, static_cast<std::uint8_t>(*second)})});
    return blocks;
}

Built SetSerialSpeed(int position)
{
    return WithChoice(kSerialSpeeds, position, "baud", [](std::uint8_t b) { return Vendor({0xBE, b, 0x0A, 0x00}); });
}

Built SetUsbMode(int position)
{
    return Fixed(kUsbModes, position, "usbMode");
}

Built SetUsbPort(int position)
{
    return Fixed(kUsbPortModes, position, "usbPort");
}

Built SetCutterAlarm(int position)
{
    return WithChoice(kCutterAlarmChoices, position, "cutterAlarm", [](std::uint8_t v) {
        return Vendor({0xE0, 0x13, 0x14, v, 0x04, 0x02, 0x03});
    });
}

Built SetPrintWidth(int position)
{
    return WithChoice(kPrintWidths, position, "width", [](std::uint8_t w) { return Vendor({0xE1, 0x13, 0x14, w}); });
}

Built SetLidCloseCut(int position)
{
    return WithChoice(kLidCloseCuts, position, "lidCloseCut", [](std::uint8_t m) {
        return Vendor({0xFC, 0x01, 0x02, m});
    });
}

Built SetPrintDensity(int density)
{
    if (!InRange(density, kPrintDensityMin, kPrintDensityMax))
        return OutOfRange("density", kPrintDensityMin, kPrintDensityMax);
    return Vendor({0x13, 0x14, static_cast<std::uint8_t>(density)});
}

Built SetAlarm(int mode, long long takePaperTimeout, long long alarmTimeout)
{
    const ListChoice* choice = ChoiceAt(kAlarmModes, mode);
    if (!choice)
        return NoSuchChoice("alarm", kAlarmModes, mode);
    // Two bytes hold no more than 65535 seconds; a larger value would arrive as another time.
    for (const auto& [field, value] :
         {std::pair{"takePaperTimeout", takePaperTimeout}, std::pair{"alarmTimeout", alarmTimeout}})
        if (!InRange(value, kTimeoutMin, kTimeoutMax))
            return OutOfRange(field, kTimeoutMin, kTimeoutMax);
    const auto hi = [](long long t) { return static_cast<std::uint8_t>(t >> 8); };
    const auto lo = [](long long t) { return static_cast<std::uint8_t>(t & 0xFF); };
    return Vendor(
        {0xA0, choice->value, hi(takePaperTimeout), lo(takePaperTimeout), hi(alarmTimeout), lo(alarmTimeout)});
}

Built SetPrinterLanguage(int position)
{
    return Fixed(kPrinterLanguages, position, "language");
}

Built SetReprint(int position)
{
    return WithChoice(kReprintChoices, position, "reprint", [](std::uint8_t v) {
        return Vendor({0xF4, 0x11, 0x22, 0x33, v});
    });
}

} // namespace quorlin::commands
