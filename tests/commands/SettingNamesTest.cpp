// `set NAME VALUE` by name: the forms the command line must take, and refusals that name what
// would have been accepted.
#include "CommandTestUtil.h"

#include "commands/CommandSettings.h"
#include "commands/SettingNames.h"
#include "support/TempDir.h"

namespace quorlin::commands::test {
namespace {

SettingArgs Args(std::string value, std::map<std::string, std::string, std::less<>> options = {})
{
    return {std::move(value), std::move(options)};
}

TEST(SettingNames, TheDocumentedForms)
{
    struct Case {
        const char* name;
        SettingArgs args;
        std::vector<const char*> hex;
    };
    const Case cases[] = {
        {"width", Args("72mm"), {"1F 1B 1F E1 13 14 00"}},
        {"width", Args("80MM"), {"1F 1B 1F E1 13 14 02"}},
        {"density", Args("5"), {"1F 1B 1F 13 14 05"}},
        {"codepage", Args("255"), {"1F 1B 1F FF FF 0A 00"}},
        {"codepage", Args("16"), {"1F 1B 1F FF 10 0A 00"}},
        {"language", Args("English"), {"1F 1B 1F BF 0A"}},
        {"language", Args("chinese traditional"), {"1F 1B 1F 46 4F 4E 54 01"}},
        {"alarm", Args("off", {{"--take-timeout", "10"}, {"--alarm-timeout", "300"}}), {"1F 1B 1F A0 00 00 0A 01 2C"}},
        {"alarm", Args("recut"), {"1F 1B 1F A0 01 00 0A 01 2C"}},
        {"alarm", Args("now", {{"--alarm-timeout", "65535"}}), {"1F 1B 1F A0 02 00 0A FF FF"}},
        {"baud", Args("115200"), {"1F 1B 1F BE 03 0A 00"}},
        {"sensitivity", Args("12"), {"1F 1B 1F 83 04 05 06 30 0C"}},
        {"sensitivity", Args("12", {{"--second", "12"}}), {"1F 1B 1F 83 04 05 06 30 0C", "1F 1B 1F 83 04 05 06 31 0C"}},
        {"delta", Args("a"), {"02 04 80 0A 00"}},
        {"impact-density", Args("DARK"), {"1F 1B 1F 60 04 05 06 77 0A 00"}},
        {"buzzer", Args("on"), {"1F 1B 1F 42 65 65 70 08 0A 00"}},
        {"usb-mode", Args("virtual-com"), {"1F 1B 1F B8 13 14 01 00"}},
        {"usb-port", Args("random"), {"1F 1B 1F FB 01 02 00"}},
        {"cut-with-beep", Args("off"), {"1F 1B 1F E0 13 14 00 04 02 03"}},
        {"lid-close-cut", Args("cut-and-feed"), {"1F 1B 1F FC 01 02 02"}},
        {"reprint", Args("off"), {"1F 1B 1F F4 11 22 33 33"}},
        {"top-blank", Args("on"), {"1F 1B 1F 00 0A 00 01"}},
        {"blank-lines", Args("75%"), {"1F 1B 1F 00 0A 01 4B"}},
        {"line-space", Args("25"), {"1F 1B 1F 00 0A 02 19"}},
        {"barcode-height", Args("0%"), {"1F 1B 1F 00 0A 03 00"}},
        {"ip", Args("192.168.1.100"), {"1F 1B 1F 22 C0 A8 01 64"}},
        {"mask", Args("255.255.255.0"), {"1F 1B 1F B0 FF FF FF 00"}},
        {"gateway", Args("192.168.123.1"), {"1F 1B 1F B1 C0 A8 7B 01"}},
        {"net",
         Args("", {{"--ip", "192.168.123.100"}, {"--mask", "255.255.255.0"}, {"--gateway", "192.168.123.1"}}),
         {"1F 1B 1F B2 C0 A8 7B 64 FF FF FF 00 C0 A8 7B 01"}},
    };
    quorlin::test::TempDir dir;
    quorlin::test::ScopedEnv env("QUORLIN_CONFIG_DIR", dir.path().string());
    for (const Case& c : cases)
        ExpectBlocks({c.name, BuildSetting(c.name, c.args), c.hex});
}

TEST(SettingNames, UnknownNamesValuesAndOptionsAreRefusedWithTheAllowedOnes)
{
    struct Case {
        const char* name;
        SettingArgs args;
        const char* field;
        const char* allowedPart;
    };
    const Case cases[] = {
        {"colour", Args("red"), "name", "width"},
        {"width", Args("73mm"), "value", "48mm, 52mm, 56mm, 64mm, 68mm, 72mm, 76mm, 80mm"},
        {"density", Args("9"), "value", "1 to 8"},
        {"density", Args("5x"), "value", "1 to 8"},
        {"codepage", Args("11"), "value", "255"},
        {"codepage", Args("Thai"), "value", "0 1 2"},
        {"language", Args("Klingon"), "value", "English"},
        {"alarm", Args("off", {{"--take-timeout", "12a"}}), "--take-timeout", "0 to 65535"},
        {"alarm", Args("off", {{"--alarm-timeout", "70000"}}), "--alarm-timeout", "0 to 65535"},
        {"alarm", Args("loud"), "value", "off, recut, now"},
        {"alarm", Args("off", {{"--second", "3"}}), "option", "--take-timeout, --alarm-timeout"},
        {"baud", Args("57600"), "value", "9600, 19200, 38400, 115200"},
        {"sensitivity", Args("12", {{"--second", "0"}}), "--second", "1 to 24"},
        {"width", Args("72mm", {{"--second", "3"}}), "option", "no options"},
        {"blank-lines", Args("10%"), "value", "0%, 25%, 50%, 75%"},
        {"ip", Args("192.168.1"), "value", "A.B.C.D"},
        {"ip", Args("192.168.1.256"), "value", "A.B.C.D"},
        {"net", Args("", {{"--mask", "255.255.255.O"}}), "--mask", "A.B.C.D"},
        {"net", Args("10.0.0.1"), "value", "--ip"},
    };
    quorlin::test::TempDir dir;
    quorlin::test::ScopedEnv env("QUORLIN_CONFIG_DIR", dir.path().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args.value);
        const Built built = BuildSetting(c.name, c.args);
        ExpectRefused(built, c.field);
        if (!built.ok()) {
            EXPECT_NE(built.refusal().allowed.find(c.allowedPart), std::string::npos) << built.refusal().allowed;
        }
    }
}

TEST(SettingNames, ListNamesEverySettingWithItsValues)
{
    std::vector<std::string> names;
    for (const SettingName& s : SettingNames()) {
        names.emplace_back(s.name);
        EXPECT_FALSE(s.allowed.empty()) << s.name;
        EXPECT_FALSE(s.labelKey.empty()) << s.name;
        EXPECT_EQ(FindSettingName(s.name), &s);
    }
    for (const char* expected : {"delta",         "impact-density", "buzzer",     "codepage",       "sensitivity",
                                 "baud",          "usb-mode",       "usb-port",   "cut-with-beep",  "width",
                                 "lid-close-cut", "density",        "alarm",      "language",       "reprint",
                                 "top-blank",     "blank-lines",    "line-space", "barcode-height", "ip",
                                 "mask",          "gateway",        "net"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    EXPECT_EQ(names.size(), 23u);
    EXPECT_EQ(FindSettingName("nothing"), nullptr);
}

TEST(SettingNames, NetTakesTheStoredAddressesForOptionsNotGivenAndRemembersThem)
{
    quorlin::test::TempDir dir;
    quorlin::test::ScopedEnv env("QUORLIN_CONFIG_DIR", dir.path().string());
    quorlin::test::WriteFile(dir / "Printer.ini", "[NET]\nIPADDR=10.0.0.9\nMASK=255.0.0.0\nGATE=10.0.0.1\n");
    const SettingArgs args = Args("", {{"--ip", "10.0.0.20"}});
    EXPECT_EQ(Spaced(BuildSetting("net", args).joined()), "1F 1B 1F B2 0A 00 00 14 FF 00 00 00 0A 00 00 01");
    const SettingName* net = FindSettingName("net");
    ASSERT_TRUE(net && net->remember);
    ASSERT_TRUE(net->remember(args));
    EXPECT_EQ(LoadNetAddresses().ip, 0x0A000014u);
    EXPECT_EQ(LoadNetAddresses().mask, 0xFF000000u);
    EXPECT_EQ(FindSettingName("ip")->remember, nullptr); // a single address is not kept
}

} // namespace
} // namespace quorlin::commands::test
