// quorlinctl's printer-setting commands, checked on the bytes they write to an --output file and
// on what they keep in Printer.ini.
#include "console/Settings.h"
#include "support/Hex.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using namespace std::string_literals;

using quorlin::test::Hex;

class ConfigCommand : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path out = dir / "printer.bin";
    test::ScopedEnv config{"QUORLIN_CONFIG_DIR", dir.path().string()};

    void SetUp() override
    {
        test::WriteFile(dir / "Printer.ini",
                        "[Printer Set]\r\nPort Select=3\r\n[Printer Address]\r\nIP=127.0.0.254\r\n");
    }

    // Runs quorlinctl with --output; the outcome, the bytes written and no file left behind.
    test::CtlOutcome Run(std::vector<std::string> args, const std::optional<std::string>& input = std::nullopt)
    {
        std::filesystem::remove(out);
        args.insert(args.begin(), {"--output", out.string()}); // before the command, whose name may have two words
        return test::RunQuorlinctl(dir.path(), std::move(args), input);
    }

    std::string Written() { return std::filesystem::exists(out) ? test::ReadFile(out) : std::string(); }
};

struct SendCase {
    std::vector<std::string> args;
    const char* hex;
};

TEST_F(ConfigCommand, SendsTheBlocksOfEachForm)
{
    const SendCase cases[] = {
        {{"set", "width", "72mm"}, "1F 1B 1F E1 13 14 00"},
        {{"set", "width", "80mm"}, "1F 1B 1F E1 13 14 02"},
        {{"set", "density", "5"}, "1F 1B 1F 13 14 05"},
        {{"set", "codepage", "255"}, "1F 1B 1F FF FF 0A 00"},
        {{"set", "language", "English"}, "1F 1B 1F BF 0A"},
        {{"set", "alarm", "off", "--take-timeout", "10", "--alarm-timeout", "300"}, "1F 1B 1F A0 00 00 0A 01 2C"},
        {{"set", "alarm", "recut"}, "1F 1B 1F A0 01 00 0A 01 2C"},
        {{"set", "alarm", "now", "--alarm-timeout=65535"}, "1F 1B 1F A0 02 00 0A FF FF"},
        {{"set", "baud", "115200"}, "1F 1B 1F BE 03 0A 00"},
        {{"set", "sensitivity", "12"}, "1F 1B 1F 83 04 05 06 30 0C"},
        {{"set", "sensitivity", "12", "--second", "12"}, "1F 1B 1F 83 04 05 06 30 0C 1F 1B 1F 83 04 05 06 31 0C"},
        {{"set", "top-blank", "on"}, "1F 1B 1F 00 0A 00 01"},
        {{"paper-saving", "blank-lines", "75%", "line-space", "25"}, "1F 1B 1F 00 0A 01 4B 1F 1B 1F 00 0A 02 19"},
        {{"barcode", "UPC_A"}, nullptr}, // checked below by length
        {{"h-line"}, "02 03 80 00"},
        {{"dip", "p58", "--value=-27"}, "1F 1B 1F BF E5 00"},
        {{"dip", "p80", "speed=115200"}, "1F 1B 1F BF 80 00"},
        {{"qr", "Welcome pos test"}, nullptr},
        {{"blackmark", "cut-offset", "20", "--class", "80"}, "1D 28 46 04 00 02 00 A0 00 00"},
        {{"blackmark", "cut-offset", "100", "--mode", "76"}, "1D 28 46 04 00 02 00 70 05 00"},
        {{"blackmark", "print-offset", "20", "--mode", "76", "--back"}, "1D 28 46 04 00 01 01 E3 00 00"},
        {{"blackmark", "length", "300", "--class", "58"}, "1F 1B 1F 81 04 05 06 60 09 00"},
        {{"blackmark", "width", "10"}, "1F 1B 1F 82 04 05 06 50 00 00"},
        {{"blackmark", "on"}, "1F 1B 1F 80 04 05 06 44"},
        {{"blackmark", "off"}, "1F 1B 1F 80 04 05 06 66 00"},
        {{"set", "ip", "192.168.1.100"}, "1F 1B 1F 22 C0 A8 01 64"},
        {{"set", "mask", "255.255.255.0"}, "1F 1B 1F B0 FF FF FF 00"},
        {{"set", "gateway", "192.168.123.1"}, "1F 1B 1F B1 C0 A8 7B 01"},
        {{"wifi-cmd", "at+sip=0"}, "1F 1B 1F 00 00 01 AA 22 41 54 2B 53 49 50 3D 30 22"},
        {{"queue", "off"}, "1F 1B 1F 84 01 00 00 00 01 15 11 19 00"},
        {{"queue", "set", "--date", "2024-03-05", "--start", "1000", "--copies", "2", "--topic", "", "--topic-size",
          "3", "--number-align", "left"},
         "1F 1B 1F 84 01 01 E7 03 01 24 03 05 00 1F 1B 1F 84 05 02 1F 1B 1F 84 02 1B 40 1D 21 22 1B 45 01 1B 61 01 "
         "0A 0A 1D 21 77 1B 61 00 40 63 6E 74 1B 4A FF 0A 1D 21 00 1B 21 20 40 64 61 74 65 1B 4A FF 1B 4A 30 1D 56 "
         "00 40 65 6E 64 00"},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const auto outcome = Run(c.args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        if (c.hex) {
            EXPECT_EQ(Written(), Hex(c.hex));
        }
    }
    ASSERT_EQ(Run({"barcode", "EAN(JAN)8", "--height", "1"}).status, 0);
    EXPECT_EQ(Written().size(), 47u);
    EXPECT_EQ(Written().substr(11, 3), Hex("1D 68 01")); // GS h 1
    ASSERT_EQ(Run({"codepage-sample"}).status, 0);
    EXPECT_EQ(Written().size(), 3 + 152 + 3 + 152u);
}

TEST_F(ConfigCommand, BadNamesAndValuesExitWithTwoAndTheAcceptedValues)
{
    const struct {
        std::vector<std::string> args;
        const char* accepted;
    } cases[] = {
        {{"set", "width", "73mm"}, "48mm, 52mm, 56mm, 64mm, 68mm, 72mm, 76mm, 80mm"},
        {{"set", "widht", "72mm"}, "width"},
        {{"set", "density", "9"}, "1 and 8"},
        {{"set", "codepage", "11"}, "255"},
        {{"set", "alarm", "off", "--take-timeout", "70000"}, "0 and 65535"},
        {{"set", "alarm", "sometimes"}, "off, recut, now"},
        {{"set", "baud", "--second", "3", "9600"}, "no options"},
        {{"set", "ip", "192.168.1"}, "192.168.1.100"},
        {{"set"}, "--list"},
        {{"barcode", "QR"}, "CODE128"},
        {{"dip", "p58", "cutter=maybe"}, "OFF or ON"},
        {{"dip", "p58", "speed=9600"}, "--list"},
        {{"dip", "p76e", "chars-per-line=30/25", "paper-58mm=off"}, "does not fit"},
        {{"dip", "p80", "--value", "256"}, "-128 and 255"},
        {{"paper-saving", "top-blank", "50%"}, "Off, On"},
        {{"qr", "x", "--ecc", "20"}, "7, 15, 25, 30"},
        {{"qr", std::string(8000, 'A')}, "2953"},
        {{"blackmark", "length", "49"}, "50 and 500"},
        {{"blackmark", "length", "501"}, "50 and 500"},
        {{"blackmark", "width", "2"}, "3 and 30"},
        {{"blackmark", "cut-offset", "1001"}, "0 and 1000"},
        {{"blackmark", "print-offset", "12a"}, "no whole number"},
        {{"blackmark", "sideways"}, "test-ticket"},
        {{"wifi-cmd", " ab "}, "Input cmd is too short!"},
        {{"wifi", "--type", "WPA3"}, "WPA2_AES_PSK"},
        {{"wifi", "--ssid", std::string(2000, 'S')}, "1017 bytes"},
        {{"bt"}, "--pin-stdin"},
        {{"bt", "--name", "Till\n3"}, "control characters"},
        {{"queue", "set", "--date", "2100-01-01"}, "2000 to 2099"},
        {{"queue", "set", "--date", "5.3.2024"}, "YYYY-MM-DD"},
        {{"queue", "set", "--topic", std::string(2000, 'T')}, "945 bytes"},
        {{"queue", "set", "--start", "0"}, "1 and 65536"},
        {{"queue", "set", "--logo", "/nonexistent.bmp"}, "Load Bitmap Fail!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const auto outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find(c.accepted), std::string::npos) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(out)); // nothing sent
    }
}

TEST_F(ConfigCommand, SecretsComeFromStandardInputAndStayOutOfPrinterIni)
{
    // No keyring answers here: the password is sent and kept nowhere.
    test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    test::WriteFile(dir / "Printer.ini", test::ReadFile(dir / "Printer.ini") + "[NET]\r\nKEY=old secret\r\n");
    ASSERT_EQ(Run({"wifi", "--ssid", "AB", "--type", "WPA2_AES_PSK"}, "pass word\n").status, 0);
    EXPECT_EQ(Written(), Hex("1F 1B 1F B3 06 41 42 00") + "pass word" + '\0');
    ASSERT_EQ(Run({"wifi", "--ip", "10.0.0.5", "--type", "0"}, "").status, 0);
    EXPECT_EQ(Written(), Hex("1F 1B 1F B4 0A 00 00 05 FF FF FF 00 C0 A8 7B 01 00 41 42 00 00"));
    const std::string ini = test::ReadFile(dir / "Printer.ini");
    EXPECT_EQ(ini.find("secret"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("pass word"), std::string::npos) << ini;
    EXPECT_EQ(ReadSettingText("NET", "SSID", ""), "AB");
    EXPECT_EQ(ReadSettingText("NET", "IPADDR", ""), "10.0.0.5");

    ASSERT_EQ(Run({"bt", "--pin-stdin"}, "804152\r\n").status, 0);
    EXPECT_EQ(Written(), Hex("1F 1B 1F 62 74 73 0D 0A 0D 0A") + "AT+PIN804152" + Hex("0D 0A 0D 0A 00 00"));
    const auto letters = Run({"bt", "--name", "Till", "--pin-stdin"}, "12a4\n");
    EXPECT_EQ(letters.status, 2);
    EXPECT_NE(letters.err.find("The PIN may hold digits only."), std::string::npos) << letters.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ConfigCommand, ListsAndKeepsWhatTheDialogsKeep)
{
    const auto list = Run({"set", "--list"});
    ASSERT_EQ(list.status, 0);
    for (const char* line : {"width  (Width Settings:)\n    48mm, 52mm",
                             "--take-timeout 0 to 65535 (seconds), default 10", "net  (Net Settings)"})
        EXPECT_NE(list.out.find(line), std::string::npos) << line;

    // The DIP byte is kept where the dialog opens with it; names not given keep their choice.
    ASSERT_EQ(Run({"dip", "p58", "cutter=on", "beeper=yes"}).status, 0);
    EXPECT_EQ(ReadSettingText("SET", "P58SW", ""), "65");
    ASSERT_EQ(Run({"dip", "p58", "drawer=1"}).status, 0);
    EXPECT_EQ(Written(), Hex("1F 1B 1F BF C1 00"));
    EXPECT_EQ(ReadSettingText("SET", "P58SW", ""), "-63");
    EXPECT_NE(Run({"dip", "p58", "--list"}).out.find("drawer           No | *Yes"), std::string::npos);

    // The stored addresses: only the whole set is remembered, as the network dialog does.
    ASSERT_EQ(Run({"set", "net", "--ip", "10.1.2.3", "--gateway", "10.1.2.1"}).status, 0);
    EXPECT_EQ(Written(), Hex("1F 1B 1F B2 0A 01 02 03 FF FF FF 00 0A 01 02 01"));
    EXPECT_EQ(ReadSettingText("NET", "IPADDR", ""), "10.1.2.3");
    ASSERT_EQ(Run({"set", "ip", "10.9.9.9"}).status, 0);
    EXPECT_EQ(ReadSettingText("NET", "IPADDR", ""), "10.1.2.3");

    // A black-mark distance is kept before it is sent; a bad one is neither.
    ASSERT_EQ(Run({"blackmark", "length", "400"}).status, 0);
    EXPECT_EQ(ReadSettingInt("SET", "BLMMAX", 0), 400);
    EXPECT_EQ(Run({"blackmark", "length", "501"}).status, 2);
    EXPECT_EQ(ReadSettingInt("SET", "BLMMAX", 0), 400);
    ASSERT_EQ(Run({"blackmark", "test-start"}).status, 0);
    EXPECT_EQ(Written().size(), 2 + 42 + 40u);
}

} // namespace
} // namespace quorlin
