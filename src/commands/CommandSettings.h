#pragma once

#include "commands/BlackMark.h"
#include "commands/DipSwitches.h"
#include "commands/NetworkCommands.h"

#include <cstdint>
#include <string>

// The printer-setting keys of Printer.ini (sections SET, NET and QR) as typed values, so that the
// dialogs and the command line read and write them the same way. Missing or unreadable keys give
// the defaults; writes return false when the file could not be written.
namespace quorlin::commands {

class SecretStore;

// What keeping a setting on this computer came to.
struct Kept {
    bool fileWritten = true; // false: Printer.ini could not be written
    bool secretKept = true;  // false: no keyring took the WiFi password
};

// SET: the four black-mark distances in millimetres (the direction is not kept).
BlackMarkValues LoadBlackMarkValues();
bool SaveBlackMarkCutOffset(int millimetres);  // BLMLCUT
bool SaveBlackMarkMaxLength(int millimetres);  // BLMMAX
bool SaveBlackMarkPrintToCut(int millimetres); // BLMPRTCUT
bool SaveBlackMarkMaxWidth(int millimetres);   // BLMWITCH

// SET: the switch byte each DIP dialog last set (P58SW, P76ESW, P80SW), stored as a signed
// decimal number; only its low eight bits count when read back.
std::uint8_t LoadDipSwitchByte(DipFamily family);
bool SaveDipSwitchByte(DipFamily family, std::uint8_t switchByte);

// SET: Bluetooth name and PIN (BtName, BtPinKey); only read, the boxes keep their defaults.
BluetoothSettings LoadBluetoothSettings();

// NET: the addresses the printer was last given (IPADDR, MASK, GATE). A text that is not a
// dotted address reads as 255.255.255.255.
struct NetAddresses {
    std::uint32_t ip = 0xC0A87B64;      // 192.168.123.100
    std::uint32_t mask = 0xFFFFFF00;    // 255.255.255.0
    std::uint32_t gateway = 0xC0A87B01; // 192.168.123.1
};
NetAddresses LoadNetAddresses();
bool SaveNetAddresses(const NetAddresses& addresses);

// NET: SSID and encryption type (SSID, KEYT). The password lives in the desktop keyring, never in
// Printer.ini; a KEY left in an old Printer.ini is still offered while the keyring has none.
WifiSettings LoadWifiSettings(SecretStore& secrets);
// Writes SSID and KEYT, keeps the password in the keyring and removes any old KEY line. An empty
// password needs no keyring: it counts as kept.
Kept KeepWifiSettings(const WifiSettings& wifi, SecretStore& secrets);
inline constexpr const char* kWifiPasswordSecret = "NET/KEY";

// QR: the list texts the preview library reads (ECCLevel, Scale).
struct QrPreviewKeys {
    std::string level = "25%"; // at most 4 characters
    std::string scale = "2";   // at most 15 characters
};
QrPreviewKeys LoadQrPreviewKeys();
bool SaveQrPreviewKeys(std::string_view level, std::string_view scale);

// CodePage Select / CodePage: the composer's input code page, written and made current at once.
bool SaveInputCodePage(int codePage);

} // namespace quorlin::commands
