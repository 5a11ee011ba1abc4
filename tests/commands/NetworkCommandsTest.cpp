// Addresses, WiFi and Bluetooth blocks, and the printer buffer's limits as clear refusals.
#include "CommandTestUtil.h"

#include "commands/NetworkCommands.h"

namespace quorlin::commands::test {
namespace {

constexpr int kGbk = 936;
constexpr std::uint32_t kIp = 0xC0A87B64, kMask = 0xFFFFFF00, kGateway = 0xC0A87B01;

TEST(NetworkCommands, AddressBlocks)
{
    const BlockCase cases[] = {
        {"IP", SetPrinterIp(0xC0A80164), {"1F 1B 1F 22 C0 A8 01 64"}},
        {"mask", SetPrinterMask(kMask), {"1F 1B 1F B0 FF FF FF 00"}},
        {"gateway", SetPrinterGateway(kGateway), {"1F 1B 1F B1 C0 A8 7B 01"}},
        {"all three", SetPrinterAddresses(kIp, kMask, kGateway), {"1F 1B 1F B2 C0 A8 7B 64 FF FF FF 00 C0 A8 7B 01"}},
        {"WiFi AB", SetWifi({"AB", "", 6}, kGbk), {"1F 1B 1F B3 06 41 42 00 00"}},
        {"WiFi Chinese SSID", SetWifi({"店", "pw", 9}, kGbk), {"1F 1B 1F B3 09 B5 EA 00 70 77 00"}},
        {"Set All",
         SetNetworkAndWifi(0x0A000005, 0xFF000000, 0x0A000001, {"NET", "pw", 3}, kGbk),
         {"1F 1B 1F B4 0A 00 00 05 FF 00 00 00 0A 00 00 01 03 4E 45 54 00 70 77 00"}},
        {"preset AT+SIP=0",
         SendWifiCommand(kWifiCommandPresets[2], kGbk),
         {"1F 1B 1F 00 00 01 AA 22 41 54 2B 53 49 50 3D 30 22"}},
        {"three letters in blanks", SendWifiCommand("  abc \t", kGbk), {"1F 1B 1F 00 00 01 AA 22 41 42 43 22"}},
    };
    for (const auto& c : cases)
        ExpectBlocks(c);
    // "Set All" is 19 bytes more than the SSID and the password together.
    EXPECT_EQ(SetNetworkAndWifi(kIp, kMask, kGateway, {"ssid", "password", 6}, kGbk).joined().size(), 19u + 12u);
}

TEST(NetworkCommands, WifiCommandText)
{
    EXPECT_EQ(WifiCommandText("  at+sip=1,192.168.2.106\r\n"), "AT+SIP=1,192.168.2.106");
    EXPECT_EQ(WifiCommandText(" \t "), "");
    ExpectRefused(SendWifiCommand(" ab ", kGbk), "command", "Input cmd is too short!");
    ExpectRefused(SendWifiCommand("", kGbk), "command");
    // Characters, not bytes, count: three Chinese characters are long enough.
    EXPECT_TRUE(SendWifiCommand("中文字", kGbk).ok());
}

TEST(NetworkCommands, TextsBeyondThePrinterBufferAreRefused)
{
    const std::string ssid2000(2000, 'S');
    ExpectRefused(SetWifi({ssid2000, "", 6}, kGbk), "ssid",
                  "The SSID and the password together may hold at most %1 bytes.");
    ExpectRefused(SetNetworkAndWifi(kIp, kMask, kGateway, {ssid2000, "", 6}, kGbk), "ssid");
    const Built refused = SetWifi({ssid2000, "", 6}, kGbk);
    EXPECT_EQ(refused.refusal().message(), "The SSID and the password together may hold at most 1017 bytes.");

    // The limits themselves still fit the 1024-byte buffer.
    const Built wifi = SetWifi({std::string(1000, 'S'), std::string(17, 'p'), 6}, kGbk);
    ASSERT_TRUE(wifi.ok());
    EXPECT_EQ(wifi.joined().size(), kNetBlockMax);
    ExpectRefused(SetWifi({std::string(1000, 'S'), std::string(18, 'p'), 6}, kGbk), "ssid");
    EXPECT_EQ(SetNetworkAndWifi(kIp, kMask, kGateway, {std::string(1005, 'S'), "", 6}, kGbk).joined().size(),
              kNetBlockMax);
    ExpectRefused(SetNetworkAndWifi(kIp, kMask, kGateway, {std::string(1005, 'S'), "p", 6}, kGbk), "ssid");
    // Two-byte characters count as two bytes.
    ExpectRefused(SetWifi({std::string(1000, 'S'), "中文中文中文中文中", 6}, kGbk), "ssid");

    EXPECT_EQ(SendWifiCommand(std::string(1014, 'A'), kGbk).joined().size(), 1023u);
    ExpectRefused(SendWifiCommand(std::string(1015, 'A'), kGbk), "command",
                  "The WiFi command may hold at most %1 bytes.");
}

TEST(NetworkCommands, WifiFieldsCannotHoldTheirDelimiter)
{
    ExpectRefused(SetWifi({std::string("a\0b", 3), "pw", 6}, kGbk), "ssid");
    ExpectRefused(SetWifi({"ssid", std::string("p\0w", 3), 6}, kGbk), "ssid");
    ExpectRefused(SetWifi({"ssid", "pw", 10}, kGbk), "encryption");
    ExpectRefused(SetWifi({"ssid", "pw", -1}, kGbk), "encryption");
}

TEST(NetworkCommands, BluetoothBlocks)
{
    const BluetoothSettings defaults;
    const std::string defaultBlock = SetBluetooth(defaults, kGbk).joined();
    EXPECT_EQ(defaultBlock.size(), 45u);
    EXPECT_EQ(Spaced(defaultBlock), Spaced(Hex("1F 1B 1F 62 74 73 0D 0A") + "AT+NAMEPrinter001" + Hex("0D 0A") +
                                           "AT+PIN804152" + Hex("0D 0A 0D 0A 00 00")));

    BluetoothSettings none = defaults;
    none.sendName = none.sendPin = false;
    EXPECT_EQ(Spaced(SetBluetooth(none, kGbk).joined()), "1F 1B 1F 62 74 73 0D 0A 0D 0A 0D 0A 00 00");

    BluetoothSettings pinOnly = none;
    pinOnly.sendPin = true;
    pinOnly.pin = "1234";
    EXPECT_EQ(Spaced(SetBluetooth(pinOnly, kGbk).joined()),
              Spaced(Hex("1F 1B 1F 62 74 73 0D 0A 0D 0A") + "AT+PIN1234" + Hex("0D 0A 0D 0A 00 00")));

    BluetoothSettings user = none;
    user.sendUserCommand = true;
    user.userCommand = "AT+BAUD4";
    EXPECT_EQ(Spaced(SetBluetooth(user, kGbk).joined()),
              Spaced(Hex("1F 1B 1F 62 74 73 0D 0A") + "AT+BAUD4" + Hex("0D 0A 0D 0A 00 00")));

    BluetoothSettings chinese = none;
    chinese.sendName = true;
    chinese.name = "打印机";
    EXPECT_EQ(SetBluetooth(chinese, kGbk).joined().substr(8, 13), "AT+NAME" + Hex("B4 F2 D3 A1 BB FA"));
}

TEST(NetworkCommands, BluetoothRefusals)
{
    BluetoothSettings letters;
    letters.pin = "80a152";
    ExpectRefused(SetBluetooth(letters, kGbk), "pin", "The PIN may hold digits only.");
    letters.pin = "";
    ExpectRefused(SetBluetooth(letters, kGbk), "pin");
    letters.sendPin = false; // a PIN that is not sent is not checked
    EXPECT_TRUE(SetBluetooth(letters, kGbk).ok());

    BluetoothSettings injected;
    injected.name = "Shop\r\nAT+PIN0000";
    ExpectRefused(SetBluetooth(injected, kGbk), "name");

    BluetoothSettings big;
    big.sendUserCommand = true;
    big.userCommand = std::string(1024 - 45 + 1 + 1000, 'x');
    ExpectRefused(SetBluetooth(big, kGbk), "name", "The Bluetooth settings may hold at most %1 bytes.");
    big.userCommand = std::string(1024 - 45, 'x');
    EXPECT_EQ(SetBluetooth(big, kGbk).joined().size(), kNetBlockMax);
    big.userCommand += 'x';
    EXPECT_FALSE(SetBluetooth(big, kGbk).ok());
}

} // namespace
} // namespace quorlin::commands::test
