#pragma once

#include "commands/CommandResult.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The addresses, WiFi and Bluetooth settings a network or Bluetooth printer keeps. They travel as
// setting blocks over whatever link is selected. Addresses are 32-bit numbers whose most
// significant byte is the first dotted field; they go out in dotted order. Typed texts are UTF-8
// and become printer bytes with the given code page (the tool's input code page).
namespace quorlin::commands {

// The printer's block buffer: no setting block may be longer.
inline constexpr std::size_t kNetBlockMax = 1024;
inline constexpr std::size_t kWifiTextMax = 1017;       // SSID and password together, "WIFI Settings"
inline constexpr std::size_t kNetAndWifiTextMax = 1005; // SSID and password together, "Set All"
inline constexpr std::size_t kWifiCommandMax = 1014;    // one WiFi module command

// Encryption types; the position is the byte sent.
// clang-format off
inline constexpr std::array<std::string_view, 10> kWifiEncryptions{
    "NULL",                // 0
    "WEP64",               // 1
    "WEP128",              // 2
    "WPA_AES_PSK",         // 3
    "WPA_TKIP_PSK",        // 4
    "WPA_TKIP_AES_PSK",    // 5
    "WPA2_AES_PSK",        // 6
    "WPA2_TKIP",           // 7
    "WPA2_TKIP_AES_PSK",   // 8
    "WPA_WPA2_MixedMode",  // 9
};
// clang-format on
inline constexpr int kWifiEncryptionDefault = 6; // "WPA2_AES_PSK"

// Ready-made WiFi module commands the command list offers.
// clang-format off
inline constexpr std::array<std::string_view, 3> kWifiCommandPresets{
    "AT+SIP=1,192.168.2.106",
    "AT+LAP=WLAN-T735,260471358,192.168.2.1",
    "AT+SIP=0",
};
// clang-format on

Built SetPrinterIp(std::uint32_t ip);
Built SetPrinterMask(std::uint32_t mask);
Built SetPrinterGateway(std::uint32_t gateway);
Built SetPrinterAddresses(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway);

struct WifiSettings {
    std::string ssid;     // UTF-8
    std::string password; // UTF-8
    int encryption = kWifiEncryptionDefault;
};
// True when the encryption needs a password and none is given: sent, that would leave the
// printer's WiFi with an empty key. The caller asks first (or refuses); the builders send it.
bool WifiPasswordMissing(const WifiSettings& wifi);

// The SSID and the password each end in a zero byte on the wire, so neither may contain one.
Built SetWifi(const WifiSettings& wifi, int codePage);
Built SetNetworkAndWifi(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway, const WifiSettings& wifi,
                        int codePage);

// The command as the command list holds it: trimmed, letters in upper case (as the list turns
// them while typing).
std::string WifiCommandText(std::string_view typed);
// Refuses commands of two characters or fewer ("Input cmd is too short!").
Built SendWifiCommand(std::string_view typed, int codePage);

struct BluetoothSettings {
    std::string name = "Printer001";
    std::string pin = "804152";
    std::string userCommand; // sent exactly as typed
    bool sendName = true;
    bool sendPin = true;
    bool sendUserCommand = false;
};
// Refuses a PIN that is not all digits, a name with control characters (they would end the
// module command early and start another) and a block longer than the printer's buffer.
Built SetBluetooth(const BluetoothSettings& bluetooth, int codePage);

} // namespace quorlin::commands
