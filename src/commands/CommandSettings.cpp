#include "commands/CommandSettings.h"

#include "commands/SecretStore.h"
#include "console/ConsoleState.h"
#include "console/Settings.h"
#include "link/TcpConnection.h"

#include <array>

namespace quorlin::commands {
namespace {

constexpr std::string_view kSet = "SET", kNet = "NET", kQr = "QR";

struct DipKey {
    DipFamily family;
    std::string_view key;
};
// clang-format off
constexpr std::array<DipKey, 3> kDipKeys{{
    {DipFamily::P58,  "P58SW"},
    {DipFamily::P76E, "P76ESW"},
    {DipFamily::P80,  "P80SW"},
}};
// clang-format on

std::string_view DipKeyOf(DipFamily family)
{
    for (const DipKey& k : kDipKeys)
        if (k.family == family)
            return k.key;
    return {};
}

std::uint32_t LoadAddress(std::string_view key, std::uint32_t fallback)
{
    return ParseIpv4(ReadSettingText(kNet, key, FormatIpv4(fallback))).value_or(0xFFFFFFFF);
}

} // namespace

BlackMarkValues LoadBlackMarkValues()
{
    const BlackMarkValues defaults;
    BlackMarkValues v;
    v.cutOffset = ReadSettingInt(kSet, "BLMLCUT", defaults.cutOffset);
    v.maxLength = ReadSettingInt(kSet, "BLMMAX", defaults.maxLength);
    v.printToCut = ReadSettingInt(kSet, "BLMPRTCUT", defaults.printToCut);
    v.maxWidth = ReadSettingInt(kSet, "BLMWITCH", defaults.maxWidth);
    return v;
}

bool SaveBlackMarkCutOffset(int millimetres)
{
    return WriteSettingInt(kSet, "BLMLCUT", millimetres);
}

bool SaveBlackMarkMaxLength(int millimetres)
{
    return WriteSettingInt(kSet, "BLMMAX", millimetres);
}

bool SaveBlackMarkPrintToCut(int millimetres)
{
    return WriteSettingInt(kSet, "BLMPRTCUT", millimetres);
}

bool SaveBlackMarkMaxWidth(int millimetres)
{
    return WriteSettingInt(kSet, "BLMWITCH", millimetres);
}

std::uint8_t LoadDipSwitchByte(DipFamily family)
{
    // Negative numbers are the byte in two's complement; larger ones keep their low eight bits.
    return static_cast<std::uint8_t>(ReadSettingInt(kSet, DipKeyOf(family), 0) & 0xFF);
}

bool SaveDipSwitchByte(DipFamily family, std::uint8_t switchByte)
{
    return WriteSettingInt(kSet, DipKeyOf(family), DipStoredValue(switchByte));
}

BluetoothSettings LoadBluetoothSettings()
{
    BluetoothSettings bt;
    bt.name = ReadSettingText(kSet, "BtName", bt.name);
    bt.pin = ReadSettingText(kSet, "BtPinKey", bt.pin);
    return bt;
}

NetAddresses LoadNetAddresses()
{
    const NetAddresses defaults;
    return {LoadAddress("IPADDR", defaults.ip), LoadAddress("MASK", defaults.mask),
            LoadAddress("GATE", defaults.gateway)};
}

bool SaveNetAddresses(const NetAddresses& a)
{
    const bool ip = WriteSettingAddress("IPADDR", a.ip);
    const bool mask = WriteSettingAddress("MASK", a.mask);
    const bool gateway = WriteSettingAddress("GATE", a.gateway);
    return ip && mask && gateway;
}

WifiSettings LoadWifiSettings(SecretStore& secrets)
{
    WifiSettings wifi;
    wifi.ssid = ReadSettingText(kNet, "SSID", "Printer001");
    const int type = ReadSettingInt(kNet, "KEYT", kWifiEncryptionDefault);
    wifi.encryption =
        type >= 0 && static_cast<std::size_t>(type) < kWifiEncryptions.size() ? type : kWifiEncryptionDefault;
    wifi.password = secrets.lookup(kWifiPasswordSecret).value_or(ReadSettingText(kNet, "KEY", ""));
    return wifi;
}

Kept KeepWifiSettings(const WifiSettings& wifi, SecretStore& secrets)
{
    const bool kept = secrets.store(kWifiPasswordSecret, wifi.password) || wifi.password.empty();
    const bool ssid = WriteSettingText(kNet, "SSID", wifi.ssid);
    const bool type = WriteSettingInt(kNet, "KEYT", wifi.encryption);
    // A password written by an older version must not outlive the one just set.
    const bool noKey = DeleteSetting(kNet, "KEY");
    return {ssid && type && noKey, kept};
}

QrPreviewKeys LoadQrPreviewKeys()
{
    const QrPreviewKeys defaults;
    return {ReadSettingText(kQr, "ECCLevel", defaults.level, 4), ReadSettingText(kQr, "Scale", defaults.scale, 15)};
}

bool SaveQrPreviewKeys(std::string_view level, std::string_view scale)
{
    const bool l = WriteSettingText(kQr, "ECCLevel", level);
    const bool s = WriteSettingText(kQr, "Scale", scale);
    return l && s;
}

bool SaveInputCodePage(int codePage)
{
    Console().inputCodePage = codePage;
    return WriteSettingInt("CodePage Select", "CodePage", codePage);
}

} // namespace quorlin::commands
