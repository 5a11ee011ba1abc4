// quorlinctl's printer-setting commands, checked on the bytes they write to an --output file, on
// what reaches the virtual printer and on what they keep in Printer.ini.
#include "VirtualPrinter.h"
#include "console/CodePage.h"
#include "console/Settings.h"
#include "support/Hex.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
        {{"blackmark", "print-offset", "20", "--mode", "76"}, "1D 28 46 04 00 01 00 E3 00 00"},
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
    ASSERT_EQ(Run({"blackmark", "test-start"}).status, 0);
    EXPECT_EQ(Written().size(), 2 + 42 + 40u);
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
        {{"set", "ip", "192.168.1"}, "each of its four fields is 0 to 255"},
        {{"set"}, "--list"},
        {{"barcode", "QR"}, "CODE128"},
        {{"dip", "p58", "cutter=maybe"}, "OFF or ON"},
        {{"dip", "p58", "speed=9600"}, "--list"},
        {{"dip", "p76e", "chars-per-line=30/25", "paper-58mm=off"}, "does not fit"},
        {{"dip", "p80", "--value", "256"}, "-128 and 255"},
        {{"paper-saving", "top-blank", "50%"}, "Off, On"},
        {{"qr", "x", "--ecc", "20"}, "7, 15, 25, 30"},
        {{"qr", std::string(8000, 'a')}, "at most 2953 bytes"},
        {{"qr", std::string(7090, '1')}, "at most 7089 digits"},
        {{"qr", std::string(4297, 'A'), "--ecc", "7"}, "at most 4296 characters"},
        {{"blackmark", "length", "49"}, "50 and 500"},
        {{"blackmark", "length", "501"}, "50 and 500"},
        {{"blackmark", "width", "2"}, "3 and 30"},
        {{"blackmark", "cut-offset", "1001"}, "0 and 1000"},
        {{"blackmark", "print-offset", "12a"}, "no whole number"},
        {{"blackmark", "sideways"}, "test-ticket"},
        // The impact printer's dialog has none of these.
        {{"blackmark", "length", "300", "--mode", "76"}, "no ticket length or mark width"},
        {{"blackmark", "width", "10", "--mode", "76"}, "no ticket length or mark width"},
        {{"blackmark", "cut-offset", "20", "--mode", "76", "--back"}, "--back is for 80 mode"},
        {{"blackmark", "test-ticket", "--mode=76", "--back"}, "--back is for 80 mode"},
        {{"wifi-cmd", " ab "}, "Input cmd is too short!"},
        {{"wifi", "--type", "WPA3"}, "WPA2_AES_PSK"},
        {{"wifi", "--type", "NULL", "--ssid", std::string(2000, 'S')}, "1017 bytes"},
        // No password on standard input: the printer's WiFi would keep an empty key.
        {{"wifi", "--ssid", "AB"}, "the password is empty, but encryption WPA2_AES_PSK needs one"},
        {{"wifi", "--all", "--type", "WEP64"}, "the password is empty, but encryption WEP64 needs one"},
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
    ASSERT_EQ(Run({"wifi", "--ssid", "AB", "--type", "WPA2_AES_PSK"}, "pass word\n").status, 0);
    EXPECT_EQ(Written(), Hex("1F 1B 1F B3 06 41 42 00") + "pass word" + '\0');
    ASSERT_EQ(Run({"wifi", "--ip", "10.0.0.5", "--ssid", "AB", "--type", "0"}, "").status, 0);
    EXPECT_EQ(Written(), Hex("1F 1B 1F B4 0A 00 00 05 FF FF FF 00 C0 A8 7B 01 00 41 42 00 00"));

    ASSERT_EQ(Run({"bt", "--pin-stdin"}, "804152\r\n").status, 0);
    EXPECT_EQ(Written(), Hex("1F 1B 1F 62 74 73 0D 0A 0D 0A") + "AT+PIN804152" + Hex("0D 0A 0D 0A 00 00"));
    const auto letters = Run({"bt", "--name", "Till", "--pin-stdin"}, "12a4\n");
    EXPECT_EQ(letters.status, 2);
    EXPECT_NE(letters.err.find("The PIN may hold digits only."), std::string::npos) << letters.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ConfigCommand, TextsInsideSettingBlocksKeepToOneByteCodePages)
{
    // A UTF-16 input code page: the texts go out in code page 936, and a note says so.
    test::WriteFile(dir / "Printer.ini",
                    test::ReadFile(dir / "Printer.ini") + "[CodePage Select]\r\nCodePage=1200\r\n");
    const auto wide = Run({"bt", "--name", "打印机"});
    ASSERT_EQ(wide.status, 0) << wide.err;
    EXPECT_EQ(Written(), Hex("1F 1B 1F 62 74 73 0D 0A") + "AT+NAME" + EncodeCodePage(936, "打印机").value() +
                             Hex("0D 0A 0D 0A 00 00"));
    EXPECT_NE(wide.err.find("bt: Texts in setting commands go out in code page 936: the input code page 1200"),
              std::string::npos)
        << wide.err;

    // A character the input code page lacks is refused with its position, and nothing is sent.
    test::WriteFile(dir / "Printer.ini", "[CodePage Select]\r\nCodePage=1252\r\n");
    const auto lacking = Run({"wifi", "--type", "NULL", "--ssid", "Café 咖啡"});
    EXPECT_EQ(lacking.status, 2);
    EXPECT_NE(lacking.err.find("wifi: SSID: the character \"咖\" at position 6 is not in code page 1252."),
              std::string::npos)
        << lacking.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ConfigCommand, ListsTheSettingsAndTheSwitchesLastSet)
{
    const auto list = Run({"set", "--list"});
    ASSERT_EQ(list.status, 0);
    for (const char* line : {"width  (Width Settings:)\n    48mm, 52mm",
                             "--take-timeout 0 to 65535 (seconds), default 10", "net  (Net Settings)"})
        EXPECT_NE(list.out.find(line), std::string::npos) << line;
    test::WriteFile(dir / "Printer.ini", "[SET]\r\nP58SW=-63\r\n");
    EXPECT_NE(Run({"dip", "p58", "--list"}).out.find("drawer           No | *Yes"), std::string::npos);
}

// The same commands against the virtual printer: what reaches it, and what the tool keeps.
class ConfigOnPrinter : public ConfigCommand {
protected:
    std::unique_ptr<vprinter::VirtualPrinter> printer;
    std::size_t seen = 0;
    test::ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}; // no keyring answers

    // The printer on port 9100 of `address`, an address of each test's own: the tests run side
    // by side.
    void Start(const std::string& address)
    {
        vprinter::Options o;
        o.address = address;
        o.configPort = -1;
        o.outDir = dir / "printer";
        std::filesystem::create_directories(o.outDir);
        printer = std::make_unique<vprinter::VirtualPrinter>(o);
        std::string error;
        ASSERT_TRUE(printer->Start(error)) << error;
        test::WriteFile(dir / "Printer.ini",
                        "[Printer Set]\r\nPort Select=3\r\n[Printer Address]\r\nIP=" + address + "\r\n");
    }

    test::CtlOutcome Send(std::vector<std::string> args, const std::optional<std::string>& input = std::nullopt)
    {
        return test::RunQuorlinctl(dir.path(), std::move(args), input);
    }

    // The bytes that reached the printer since the last call.
    std::string Received()
    {
        const std::string all = ReadFileBytes(dir / "printer" / "raw-raw.bin");
        const std::string fresh = all.substr(std::min(seen, all.size()));
        seen = all.size();
        return fresh;
    }
};

struct KeepCase {
    std::vector<std::string> args;
    std::optional<std::string> input; // the WiFi password on standard input
    const char* section;              // where Printer.ini keeps the setting
    const char* key;
    const char* value;
};

const KeepCase kKeeps[] = {
    {{"dip", "p58", "cutter=on", "beeper=yes"}, {}, "SET", "P58SW", "65"},
    {{"dip", "p80", "--value=-27"}, {}, "SET", "P80SW", "-27"},
    {{"blackmark", "length", "500"}, {}, "SET", "BLMMAX", "500"},
    {{"blackmark", "width", "20"}, {}, "SET", "BLMWITCH", "20"},
    {{"blackmark", "cut-offset", "30", "--mode", "76"}, {}, "SET", "BLMLCUT", "30"},
    {{"blackmark", "print-offset", "15"}, {}, "SET", "BLMPRTCUT", "15"},
    {{"set", "net", "--ip", "10.1.2.3", "--gateway", "10.1.2.1"}, {}, "NET", "IPADDR", "10.1.2.3"},
    {{"wifi", "--ssid", "Cafe", "--type", "NULL"}, "", "NET", "SSID", "Cafe"},
};

// Only a job that reached a printer changes what the tool remembers of it: a preview, --output
// and a printer that cannot be reached leave Printer.ini as it was.
TEST_F(ConfigOnPrinter, SettingsAreKeptOnlyAfterAJobThatReachedThePrinter)
{
    ASSERT_NO_FATAL_FAILURE(Start("127.64.22.1"));
    const std::vector<std::vector<std::string>> elsewhere{
        {"--output", (dir / "capture.bin").string()},
        {"--preview", (dir / "preview.png").string()},
        {"--address", test::kNowhereAddress},
    };
    std::size_t turn = 0;
    for (const KeepCase& c : kKeeps) {
        // Each command once somewhere else than the printer, the three ways in turn.
        const auto& link = elsewhere[turn++ % elsewhere.size()];
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2] + " " + link[0]);
        const std::string before = test::ReadFile(dir / "Printer.ini");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), link.begin(), link.end());
        const auto outcome = Send(args, c.input);
        EXPECT_EQ(outcome.status, link[0] == "--address" ? 1 : 0) << outcome.err;
        EXPECT_EQ(test::ReadFile(dir / "Printer.ini"), before);
        EXPECT_EQ(Received(), "");
        const auto sent = Send(c.args, c.input);
        ASSERT_EQ(sent.status, 0) << sent.err;
        EXPECT_NE(Received(), "");
        EXPECT_EQ(ReadSettingText(c.section, c.key, ""), c.value);
    }
    // Switches not named keep the choice last set.
    ASSERT_EQ(Send({"dip", "p58", "drawer=1"}).status, 0);
    EXPECT_EQ(Received(), Hex("1F 1B 1F BF C1 00"));
    EXPECT_EQ(ReadSettingText("SET", "P58SW", ""), "-63");
    // Only the whole address set is remembered, as the network dialog does.
    ASSERT_EQ(Send({"set", "ip", "10.9.9.9"}).status, 0);
    EXPECT_EQ(ReadSettingText("NET", "IPADDR", ""), "10.1.2.3");
}

// Printer.ini in a folder the program may not write: the printer has the setting, the tool says
// that it could not keep it and exits with 1.
TEST_F(ConfigOnPrinter, AFailedSettingsWriteIsToldAfterTheSend)
{
    ASSERT_NO_FATAL_FAILURE(Start("127.64.22.2"));
    if (!test::CanSwitchUser())
        GTEST_SKIP() << "needs root to run the program as an unprivileged user";
    std::filesystem::create_directories(dir / "logs");
    for (const KeepCase& c : kKeeps) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const std::string before = test::ReadFile(dir / "Printer.ini");
        const auto outcome = test::RunQuorlinctlUnprivileged(dir.path(), c.args, false, c.input);
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_NE(outcome.err.find(": Cannot write the file " + (dir / "Printer.ini").string() +
                                   ". The printer has the new setting"),
                  std::string::npos)
            << outcome.err;
        EXPECT_NE(Received(), "");
        EXPECT_EQ(test::ReadFile(dir / "Printer.ini"), before);
    }
}

TEST_F(ConfigOnPrinter, AWifiPasswordNoKeyringTookIsTold)
{
    ASSERT_NO_FATAL_FAILURE(Start("127.64.22.3"));
    const auto sent = Send({"wifi", "--ssid", "Cafe"}, "s3cret\n");
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(Received(), Hex("1F 1B 1F B3 06") + "Cafe" + '\0' + "s3cret" + '\0');
    EXPECT_NE(sent.err.find("wifi: The WiFi password went to the printer, but this computer could not keep it"),
              std::string::npos)
        << sent.err;
    EXPECT_EQ(test::ReadFile(dir / "Printer.ini").find("s3cret"), std::string::npos);
}

// A text of digits fits far more characters than the byte capacity, and the printer draws it.
TEST_F(ConfigOnPrinter, LongNumericQrTextsAreSentAndPrinted)
{
    ASSERT_NO_FATAL_FAILURE(Start("127.64.22.4"));
    const std::string digits(7089, '7');
    const auto sent = Send({"qr", digits, "--scale", "3"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    nlohmann::json printed;
    for (const auto& event : printer->Events())
        if (event.value("cmd", "") == "QR print")
            printed = event;
    EXPECT_EQ(printed.value("version", 0), 40) << printed.dump().substr(0, 200);
    EXPECT_FALSE(printed.contains("error")) << printed.dump().substr(0, 200);
}

} // namespace
} // namespace quorlin
