#include "commands/NetworkCommands.h"

#include "commands/SettingText.h"

#include <algorithm>
#include <cctype>

namespace quorlin::commands {
namespace {

std::string Dotted(std::uint32_t address)
{
    return Bytes({static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
                  static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)});
}

std::string AddressBlock(std::uint8_t function, std::uint32_t address)
{
    return Vendor({function}) + Dotted(address);
}

std::size_t CodePoints(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

Refusal TooLong(std::string key, std::string field, std::size_t max)
{
    return Refusal{
        std::move(key), {std::to_string(max)}, std::move(field), "at most " + std::to_string(max) + " bytes"};
}

// e, SSID, 00, password, 00 as the printer reads them, or why they cannot be sent.
Built WifiPart(std::uint8_t function, std::string head, const WifiSettings& wifi, int codePage, std::size_t textMax)
{
    if (wifi.encryption < 0 || static_cast<std::size_t>(wifi.encryption) >= kWifiEncryptions.size())
        return OutOfRange("encryption", 0, static_cast<long long>(kWifiEncryptions.size()) - 1);
    const auto ssid = EncodeSettingText(wifi.ssid, codePage, {"ssid", "SSID"});
    if (const auto* refused = std::get_if<Refusal>(&ssid))
        return *refused;
    const auto password = EncodeSettingText(wifi.password, codePage, {"password", "WiFi password", true});
    if (const auto* refused = std::get_if<Refusal>(&password))
        return *refused;
    const std::string& s = std::get<std::string>(ssid);
    const std::string& p = std::get<std::string>(password);
    // A zero byte ends each text on the wire: one inside would move the password into the SSID's end.
    if (s.find('\0') != std::string::npos || p.find('\0') != std::string::npos)
        return Refusal{"The SSID and the password may not hold a zero character.", {}, "ssid", ""};
    if (s.size() + p.size() > textMax)
        return TooLong("The SSID and the password together may hold at most %1 bytes.", "ssid", textMax);
    std::string block = Vendor({function}) + head + static_cast<char>(wifi.encryption);
    block += s + '\0' + p + '\0';
    return WithSettingTextCodePage(block, codePage);
}

bool HasControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

} // namespace

Built SetPrinterIp(std::uint32_t ip)
{
    return AddressBlock(0x22, ip);
}

Built SetPrinterMask(std::uint32_t mask)
{
    return AddressBlock(0xB0, mask);
}

Built SetPrinterGateway(std::uint32_t gateway)
{
    return AddressBlock(0xB1, gateway);
}

Built SetPrinterAddresses(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway)
{
    return Vendor({0xB2}) + Dotted(ip) + Dotted(mask) + Dotted(gateway);
}

bool WifiPasswordMissing(const WifiSettings& wifi)
{
    return wifi.encryption != 0 && wifi.password.empty(); // 0: "NULL", no encryption
}

Built SetWifi(const WifiSettings& wifi, int codePage)
{
    return WifiPart(0xB3, "", wifi, codePage, kWifiTextMax);
}

Built SetNetworkAndWifi(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway, const WifiSettings& wifi,
                        int codePage)
{
    return WifiPart(0xB4, Dotted(ip) + Dotted(mask) + Dotted(gateway), wifi, codePage, kNetAndWifiTextMax);
}

std::string WifiCommandText(std::string_view typed)
{
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if_not(typed.begin(), typed.end(), blank);
    const auto last = std::find_if_not(typed.rbegin(), typed.rend(), blank).base();
    std::string text(first, first < last ? last : first);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

Built SendWifiCommand(std::string_view typed, int codePage)
{
    const std::string text = WifiCommandText(typed);
    if (CodePoints(text) <= 2)
        return Refusal{"Input cmd is too short!", {}, "command", "more than 2 characters"};
    const auto bytes = EncodeSettingText(text, codePage, {"command", "WiFi command"});
    if (const auto* refused = std::get_if<Refusal>(&bytes))
        return *refused;
    if (std::get<std::string>(bytes).size() > kWifiCommandMax)
        return TooLong("The WiFi command may hold at most %1 bytes.", "command", kWifiCommandMax);
    // 00 00 01 AA: the module-command function; the command goes in double quotes.
    return WithSettingTextCodePage(Vendor({0x00, 0x00, 0x01, 0xAA, 0x22}) + std::get<std::string>(bytes) + '"',
                                   codePage);
}

Built SetBluetooth(const BluetoothSettings& bt, int codePage)
{
    if (bt.sendPin &&
        (bt.pin.empty() || !std::all_of(bt.pin.begin(), bt.pin.end(), [](char c) { return c >= '0' && c <= '9'; })))
        return Refusal{"The PIN may hold digits only.", {}, "pin", "digits"};
    if (bt.sendName && HasControlCharacter(bt.name))
        return Refusal{"The Bluetooth name may not hold control characters.", {}, "name", ""};
    // 62 74 73 0D 0A: the Bluetooth module function ("bts", CR LF).
    std::string block = Vendor({0x62, 0x74, 0x73, 0x0D, 0x0A});
    if (bt.sendName) {
        const auto name = EncodeSettingText(bt.name, codePage, {"name", "Bluetooth name"});
        if (const auto* refused = std::get_if<Refusal>(&name))
            return *refused;
        block += "AT+NAME" + std::get<std::string>(name);
    }
    if (bt.sendPin)
        block += "\r\nAT+PIN" + bt.pin;
    if (bt.sendUserCommand) {
        const auto user = EncodeSettingText(bt.userCommand, codePage, {"userCommand", "Bluetooth command"});
        if (const auto* refused = std::get_if<Refusal>(&user))
            return *refused;
        block += std::get<std::string>(user);
    }
    block += Bytes({0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x00});
    if (block.size() > kNetBlockMax)
        return TooLong("The Bluetooth settings may hold at most %1 bytes.", "name", kNetBlockMax);
    return WithSettingTextCodePage(block, codePage);
}

} // namespace quorlin::commands
