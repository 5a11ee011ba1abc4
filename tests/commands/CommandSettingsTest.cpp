// The SET, NET and QR keys as the dialogs and the command line share them, and the WiFi password
// that never reaches Printer.ini.
#include "CommandTestUtil.h"

#include "commands/CommandSettings.h"
#include "commands/SecretStore.h"
#include "console/ConsoleState.h"
#include "support/TempDir.h"

namespace quorlin::commands::test {
namespace {

using quorlin::test::ReadFile;
using quorlin::test::WriteFile;

class CommandSettingsTest : public ::testing::Test {
protected:
    quorlin::test::TempDir dir;
    quorlin::test::ScopedEnv env{"QUORLIN_CONFIG_DIR", dir.path().string()};
    std::filesystem::path ini = dir / "Printer.ini";
};

TEST_F(CommandSettingsTest, DefaultsWithoutAFile)
{
    const BlackMarkValues mark = LoadBlackMarkValues();
    EXPECT_EQ(mark.cutOffset, 20);
    EXPECT_EQ(mark.maxLength, 300);
    EXPECT_EQ(mark.printToCut, 20);
    EXPECT_EQ(mark.maxWidth, 10);
    const NetAddresses net = LoadNetAddresses();
    EXPECT_EQ(net.ip, 0xC0A87B64u);
    EXPECT_EQ(net.mask, 0xFFFFFF00u);
    EXPECT_EQ(net.gateway, 0xC0A87B01u);
    const BluetoothSettings bt = LoadBluetoothSettings();
    EXPECT_EQ(bt.name, "Printer001");
    EXPECT_EQ(bt.pin, "804152");
    EXPECT_TRUE(bt.sendName && bt.sendPin && !bt.sendUserCommand);
    const QrPreviewKeys qr = LoadQrPreviewKeys();
    EXPECT_EQ(qr.level, "25%");
    EXPECT_EQ(qr.scale, "2");
    EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(CommandSettingsTest, StoredValuesComeBack)
{
    WriteFile(ini, "[SET]\r\nBtName=Shop 7\r\nBtPinKey=0000\r\n[NET]\r\nMASK=not an address\r\nGATE=10.1.2.3\r\n");
    ASSERT_TRUE(SaveBlackMarkCutOffset(35));
    ASSERT_TRUE(SaveBlackMarkMaxLength(120));
    ASSERT_TRUE(SaveBlackMarkPrintToCut(-4));
    ASSERT_TRUE(SaveBlackMarkMaxWidth(6));
    const BlackMarkValues mark = LoadBlackMarkValues();
    EXPECT_EQ(mark.cutOffset, 35);
    EXPECT_EQ(mark.maxLength, 120);
    EXPECT_EQ(mark.printToCut, -4);
    EXPECT_EQ(mark.maxWidth, 6);

    EXPECT_EQ(LoadBluetoothSettings().name, "Shop 7");
    EXPECT_EQ(LoadBluetoothSettings().pin, "0000");

    const NetAddresses net = LoadNetAddresses();
    EXPECT_EQ(net.mask, 0xFFFFFFFFu); // a text that is no address
    EXPECT_EQ(net.gateway, 0x0A010203u);
    ASSERT_TRUE(SaveNetAddresses({0x0A000005, 0xFFFF0000, 0x0A000001}));
    const std::string text = ReadFile(ini);
    EXPECT_NE(text.find("IPADDR=10.0.0.5"), std::string::npos) << text;
    EXPECT_NE(text.find("MASK=255.255.0.0"), std::string::npos) << text;
    EXPECT_NE(text.find("BtName=Shop 7\r\n"), std::string::npos) << "other keys kept";
}

TEST_F(CommandSettingsTest, InputCodePageIsWrittenAndMadeCurrent)
{
    ASSERT_TRUE(SaveInputCodePage(28605));
    EXPECT_EQ(Console().inputCodePage.load(), 28605);
    EXPECT_NE(ReadFile(ini).find("[CodePage Select]\nCodePage=28605"), std::string::npos);
    SaveInputCodePage(936);
}

TEST_F(CommandSettingsTest, WifiPasswordNeverWrittenWithoutAKeyring)
{
    // No keyring answers on a bus that does not exist: nothing is kept.
    quorlin::test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string());
    const auto secrets = DesktopSecretStore();
    EXPECT_FALSE(secrets->store(kWifiPasswordSecret, "hunter22"));
    EXPECT_EQ(secrets->lookup(kWifiPasswordSecret), std::nullopt);

    // A password an older version left in Printer.ini is still offered...
    WriteFile(ini, "[NET]\nSSID=Cafe\nKEY=old secret\nKEYT=3\n[SET]\nP58SW=-27\n");
    WifiSettings wifi = LoadWifiSettings(*secrets);
    EXPECT_EQ(wifi.ssid, "Cafe");
    EXPECT_EQ(wifi.password, "old secret");
    EXPECT_EQ(wifi.encryption, 3);

    // ...and gone from the file once a new one is set; the new one is not written either.
    wifi.ssid = "Cafe 2";
    wifi.password = "new secret";
    const Kept kept = KeepWifiSettings(wifi, *secrets);
    ASSERT_TRUE(kept.fileWritten);
    EXPECT_FALSE(kept.secretKept);
    const std::string text = ReadFile(ini);
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_EQ(text.find("KEY="), std::string::npos) << text;
    EXPECT_NE(text.find("SSID=Cafe 2"), std::string::npos) << text;
    EXPECT_NE(text.find("P58SW=-27"), std::string::npos) << text;
    EXPECT_EQ(LoadWifiSettings(*secrets).password, "");
}

TEST_F(CommandSettingsTest, EncryptionTypeOutsideTheListOpensOnTheDefault)
{
    quorlin::test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string());
    const auto secrets = DesktopSecretStore();
    WriteFile(ini, "[NET]\nKEYT=99\n");
    EXPECT_EQ(LoadWifiSettings(*secrets).encryption, kWifiEncryptionDefault);
    WriteFile(ini, "[NET]\nKEYT=0\n");
    EXPECT_EQ(LoadWifiSettings(*secrets).encryption, 0);
    EXPECT_EQ(LoadWifiSettings(*secrets).ssid, "Printer001");
    EXPECT_EQ(LoadWifiSettings(*secrets).password, ""); // no built-in password
}

} // namespace
} // namespace quorlin::commands::test
