#include "commands/SettingNames.h"

#include "commands/AdvancedCommands.h"
#include "commands/ChoiceList.h"
#include "commands/CodePageLists.h"
#include "commands/CommandSettings.h"
#include "commands/NetworkCommands.h"
#include "commands/PaperSaving.h"
#include "link/TcpConnection.h"

#include <algorithm>

namespace quorlin::commands {
namespace {

std::optional<std::string_view> Option(const SettingArgs& args, std::string_view name)
{
    const auto it = args.options.find(name);
    if (it == args.options.end())
        return std::nullopt;
    return std::string_view(it->second);
}

// A whole number in min..max, or the refusal naming the range.
template <typename Use>
Built Number(std::string_view field, std::string_view text, long long min, long long max, Use use)
{
    const auto value = ParseWholeNumber(text);
    if (!value || *value < min || *value > max)
        return OutOfRange(std::string(field), min, max);
    return use(*value);
}

// A setting whose VALUE names an entry of a list.
template <const auto& List, Built (*Make)(int)> Built FromList(const SettingArgs& args)
{
    const int position = ChoicePosition(List, args.value);
    if (position < 0)
        return NotOneOf("value", args.value, ChoiceNames(List));
    return Make(position);
}

template <int Min, int Max, Built (*Make)(int)> Built FromNumber(const SettingArgs& args)
{
    return Number("value", args.value, Min, Max, Make);
}

std::string CodeTableNumbers()
{
    std::string numbers;
    for (std::string_view entry : kPrinterCodeTables)
        numbers += (numbers.empty() ? "" : " ") + std::to_string(EntryNumber(entry));
    return "a printer code table number: " + numbers;
}

std::string PaperSavingNames(int function)
{
    const PaperSavingFunction& f = kPaperSavingFunctions[static_cast<std::size_t>(function)];
    std::string names;
    for (std::size_t i = 0; i < PaperSavingChoiceCount(f); ++i)
        names += (names.empty() ? "" : ", ") + std::string(f.choices[i]);
    return names;
}

Built DefaultCodeTable(const SettingArgs& args)
{
    const auto table = ParseWholeNumber(args.value);
    const int position = table ? PrinterCodeTablePosition(*table) : -1;
    if (position < 0)
        return NotOneOf("value", args.value, CodeTableNumbers());
    return SetDefaultCodeTable(position);
}

Built Sensitivity(const SettingArgs& args)
{
    return Number("value", args.value, kSensitivityMin, kSensitivityMax, [&](int first) -> Built {
        const auto second = Option(args, "--second");
        if (!second)
            return SetSensitivity(first, std::nullopt);
        return Number("--second", *second, kSensitivityMin, kSensitivityMax,
                      [&](int s) { return SetSensitivity(first, s); });
    });
}

Built Alarm(const SettingArgs& args)
{
    const int mode = ChoicePosition(kAlarmModes, args.value);
    if (mode < 0)
        return NotOneOf("value", args.value, ChoiceNames(kAlarmModes));
    const std::string take =
        std::string(Option(args, "--take-timeout").value_or(std::to_string(AdvancedOpening::takePaperTimeout)));
    const std::string alarm =
        std::string(Option(args, "--alarm-timeout").value_or(std::to_string(AdvancedOpening::alarmTimeout)));
    return Number("--take-timeout", take, kTimeoutMin, kTimeoutMax, [&](int t1) {
        return Number("--alarm-timeout", alarm, kTimeoutMin, kTimeoutMax,
                      [&](int t2) { return SetAlarm(mode, t1, t2); });
    });
}

// Paper saving: "25%" and "25" name the same choice.
template <int Function> Built PaperSavingFrom(const SettingArgs& args)
{
    const PaperSavingFunction& f = kPaperSavingFunctions[Function];
    const auto bare = [](std::string_view s) { return s.ends_with('%') ? s.substr(0, s.size() - 1) : s; };
    for (std::size_t i = 0; i < PaperSavingChoiceCount(f); ++i)
        if (SameName(bare(f.choices[i]), bare(args.value)))
            return SetPaperSaving(Function, static_cast<int>(i));
    return NotOneOf("value", args.value, PaperSavingNames(Function));
}

// Names the address and what was typed, as the dialogs' address boxes do: "--mask: 255.255.256.0
// is no address; ...".
Refusal NotAnAddress(std::string field, std::string_view name, std::string_view text)
{
    return Refusal{"%1: %2 is no address; each of its four fields is 0 to 255.",
                   {std::string(name), std::string(text)},
                   std::move(field),
                   "A.B.C.D"};
}

constexpr char kIpName[] = "IP Address";
constexpr char kMaskName[] = "NetMask Address";
constexpr char kGatewayName[] = "GateWay Address";

template <Built (*Make)(std::uint32_t), const char* Name> Built FromAddress(const SettingArgs& args)
{
    const auto address = ParseIpv4(args.value);
    if (!address)
        return NotAnAddress("value", Name, args.value);
    return Make(*address);
}

// --ip, --mask and --gateway; each one not given is the address last stored, as the network
// dialog opens with them.
std::optional<NetAddresses> NetFrom(const SettingArgs& args, Refusal* refusal)
{
    NetAddresses a = LoadNetAddresses();
    for (auto [option, target] :
         {std::pair{"--ip", &a.ip}, std::pair{"--mask", &a.mask}, std::pair{"--gateway", &a.gateway}}) {
        if (const auto text = Option(args, option)) {
            const auto address = ParseIpv4(*text);
            if (!address) {
                *refusal = NotAnAddress(option, option, *text);
                return std::nullopt;
            }
            *target = *address;
        }
    }
    return a;
}

Built Net(const SettingArgs& args)
{
    if (!args.value.empty())
        return NotOneOf("value", args.value, "no value, only --ip, --mask and --gateway");
    Refusal refusal;
    const auto a = NetFrom(args, &refusal);
    if (!a)
        return refusal;
    return SetPrinterAddresses(a->ip, a->mask, a->gateway);
}

bool RememberNet(const SettingArgs& args)
{
    Refusal refusal;
    const auto a = NetFrom(args, &refusal);
    return a && SaveNetAddresses(*a);
}

std::vector<SettingName> MakeTable()
{
    const std::vector<SettingOption> alarmOptions{{"--take-timeout", "0 to 65535 (seconds)", "10"},
                                                  {"--alarm-timeout", "0 to 65535 (seconds)", "300"}};
    const std::vector<SettingOption> netOptions{{"--ip", "A.B.C.D", "as last set"},
                                                {"--mask", "A.B.C.D", "as last set"},
                                                {"--gateway", "A.B.C.D", "as last set"}};
    // clang-format off
    return {
        // name            dialog label                               accepted values                      options                                  builder
        {"delta",          "H Parameter Settings:",                   ChoiceNames(kDeltaValues),           {},                                      FromList<kDeltaValues, SetDelta>},
        {"impact-density", "P76 Density Settings:",                   ChoiceNames(kImpactDensities),       {},                                      FromList<kImpactDensities, SetImpactDensity>},
        {"buzzer",         "P76 Buzzer Settings:",                    ChoiceNames(kBuzzerChoices),         {},                                      FromList<kBuzzerChoices, SetBuzzer>},
        {"codepage",       "Code page Settings:",                     CodeTableNumbers(),                  {},                                      DefaultCodeTable},
        {"sensitivity",    "P80 Black sens:",                         "1 to 24",                           {{"--second", "1 to 24", "not sent"}},   Sensitivity},
        {"baud",           "baud rate settings:",                     ChoiceNames(kSerialSpeeds),          {},                                      FromList<kSerialSpeeds, SetSerialSpeed>},
        {"usb-mode",       "USB MODE Settings:",                      ChoiceNames(kUsbModes),              {},                                      FromList<kUsbModes, SetUsbMode>},
        {"usb-port",       "USB port settings:",                      ChoiceNames(kUsbPortModes),          {},                                      FromList<kUsbPortModes, SetUsbPort>},
        {"cut-with-beep",  "Cut With Beep",                           ChoiceNames(kCutterAlarmChoices),    {},                                      FromList<kCutterAlarmChoices, SetCutterAlarm>},
        {"width",          "Width Settings:",                         ChoiceNames(kPrintWidths),           {},                                      FromList<kPrintWidths, SetPrintWidth>},
        {"lid-close-cut",  "Close lid cut paper:",                    ChoiceNames(kLidCloseCuts),          {},                                      FromList<kLidCloseCuts, SetLidCloseCut>},
        {"density",        "Density Settings:",                       "1 to 8",                            {},                                      FromNumber<kPrintDensityMin, kPrintDensityMax, SetPrintDensity>},
        {"alarm",          "Sound and light alarm:",                  ChoiceNames(kAlarmModes),            alarmOptions,                            Alarm},
        {"language",       "Language settings:",                      ChoiceNames(kPrinterLanguages),      {},                                      FromList<kPrinterLanguages, SetPrinterLanguage>},
        {"reprint",        "Replay settings:",                        ChoiceNames(kReprintChoices),        {},                                      FromList<kReprintChoices, SetReprint>},
        {"top-blank",      "Delete blank line at the top",            PaperSavingNames(0),                 {},                                      PaperSavingFrom<0>},
        {"blank-lines",    "Scale-down the blank line at the middle", PaperSavingNames(1),                 {},                                      PaperSavingFrom<1>},
        {"line-space",     "Scale-down the line space at the middle", PaperSavingNames(2),                 {},                                      PaperSavingFrom<2>},
        {"barcode-height", "Scale-down the barcode height",           PaperSavingNames(3),                 {},                                      PaperSavingFrom<3>},
        {"ip",             "IP Address:",                             "A.B.C.D",                           {},                                      FromAddress<SetPrinterIp, kIpName>},
        {"mask",           "NetMask Address:",                        "A.B.C.D",                           {},                                      FromAddress<SetPrinterMask, kMaskName>},
        {"gateway",        "GateWay Address:",                        "A.B.C.D",                           {},                                      FromAddress<SetPrinterGateway, kGatewayName>},
        {"net",            "Net Settings",                            "no value",                          netOptions,                              Net, RememberNet},
    };
    // clang-format on
}

} // namespace

const std::vector<SettingName>& SettingNames()
{
    static const std::vector<SettingName> table = MakeTable();
    return table;
}

const SettingName* FindSettingName(std::string_view name)
{
    const auto& table = SettingNames();
    const auto it = std::find_if(table.begin(), table.end(), [&](const SettingName& s) { return s.name == name; });
    return it == table.end() ? nullptr : &*it;
}

Built BuildSetting(std::string_view name, const SettingArgs& args)
{
    const SettingName* setting = FindSettingName(name);
    if (!setting)
        return NotOneOf("name", name, ChoiceNames(SettingNames()));
    for (const auto& option : args.options) {
        const bool known = std::any_of(setting->options.begin(), setting->options.end(),
                                       [&](const SettingOption& o) { return o.name == option.first; });
        if (!known)
            return NotOneOf("option", option.first,
                            setting->options.empty() ? "no options" : ChoiceNames(setting->options));
    }
    return setting->build(args);
}

} // namespace quorlin::commands
