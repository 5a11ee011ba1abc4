#include "commands/NetworkCommands.h"

#include "console/CodePage.h"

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
    const auto ssid = EncodeCodePage(codePage, wifi.ssid);
    const auto password = EncodeCodePage(codePage, wifi.password);
    if (!ssid || !password)
        return NoConversion(codePage);
    // A zero byte ends each text on the wire: one inside would move the password into the SSID's end.
    if (ssid->find('\0') != std::string::npos || password->find('\0') != std::string::npos)
        return Refusal{"The SSID and the password may not hold a zero character.", {}, "ssid", ""};
    if (ssid->size() + password->size() > textMax)
        return TooLong("The SSID and the password together may hold at most %1 bytes.", "ssid", textMax);
    std::string block = Vendor({function}) + head + static_cast<char>(wifi.encryption);
    block += *ssid + '\0' + *password + '\0';
    return block;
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
    const auto bytes = EncodeCodePage(codePage, text);
    if (!bytes)
        return NoConversion(codePage);
    if (bytes->size() > kWifiCommandMax)
        return TooLong("The WiFi command may hold at most %1 bytes.", "command", kWifiCommandMax);
    // 00 00 01 AA: the module-command function; the command goes in double quotes.
    return Vendor({0x00, 0x00, 0x01, 0xAA, 0x22}) + *bytes + '"';
}

Built SetBluetooth(const BluetoothSettings& bt, int codePage)
{
    if (bt.sendPin &&
        (bt.pin.empty() || !std::all_of(bt.pin.begin(), bt.pin.end(), [](char c) { return c >= '0' && c <= '9'; })))
        return Refusal{"The PIN may hold digits only.", {}, "pin", "digits"};
    if (bt.sendName && HasControlCharacter(bt.name))
        return Refusal{"The Bluetooth name may not hold control characters.", {}, "name", ""};
    const auto name = EncodeCodePage(codePage, bt.name);
    const auto user = EncodeCodePage(codePage, bt.userCommand);
    if (!name || !user)
        return NoConversion(codePage);
    // 62 74 73 0D 0A: the Bluetooth module function ("bts", CR LF).
    std::string block = Vendor({0x62, 0x74, 0x73, 0x0D, 0x0A});
    if (bt.sendName)
        block += "AT+NAME" + *name;
    if (bt.sendPin)
        block += "\r\nAT+PIN" + bt.pin;
    if (bt.sendUserCommand)
        block += *user;
    block += Bytes({0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x00});
    if (block.size() > kNetBlockMax)
        return TooLong("The Bluetooth settings may hold at most %1 bytes.", "name", kNetBlockMax);
    return block;
}

} // namespace quorlin::commands
