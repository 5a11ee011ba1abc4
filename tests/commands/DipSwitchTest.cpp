// DIP switch bytes of the three printer families, built from the dialogs' choices and read back
// from the stored signed value.
#include "CommandTestUtil.h"

#include "commands/CommandSettings.h"
#include "commands/DipSwitches.h"
#include "support/TempDir.h"

namespace quorlin::commands::test {
namespace {

DipChoices All(int choice, int extra = 0)
{
    DipChoices c;
    c.groups.fill(choice);
    c.extra = extra;
    return c;
}

TEST(DipSwitches, BytesOfTheChoices)
{
    struct Case {
        const char* name;
        DipFamily family;
        DipChoices choices;
        std::uint8_t byte;
        int stored;
    };
    const Case cases[] = {
        {"P58 every second button", DipFamily::P58, All(1), 0xE5, -27},
        {"P58 every first button", DipFamily::P58, All(0), 0x00, 0},
        {"P80 first buttons, 9600", DipFamily::P80, All(0, 0), 0x40, 64},
        {"P80 first buttons, 115200", DipFamily::P80, All(0, 3), 0x80, -128},
        {"P80 second buttons, 38400", DipFamily::P80, All(1, 2), 0xFF, -1},
        {"P76E second buttons, 33/27", DipFamily::P76E, All(1, 3), 0x5F, 95},
        {"P76E first buttons, 40/33", DipFamily::P76E, All(0, 0), 0x80, -128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DipByte(c.family, c.choices), c.byte);
        EXPECT_EQ(DipStoredValue(c.byte), c.stored);
        EXPECT_EQ(Spaced(SetDipSwitches(c.family, c.choices).joined()),
                  Spaced(Hex("1F 1B 1F BF") + std::string(1, static_cast<char>(c.byte)) + Hex("00")));
    }
}

TEST(DipSwitches, StoredValuesOpenTheDialogs)
{
    // -64 is C0: 38400 on P80.
    EXPECT_EQ(DipChoicesFromStored(DipFamily::P80, -64).extra, 2);
    // 64 is 40: on P76E "58mm Select" on and 33/27 characters per line.
    const DipChoices p76 = DipChoicesFromStored(DipFamily::P76E, 64);
    EXPECT_EQ(p76.groups[5], 1);
    EXPECT_EQ(kP76ECharsPerLine[static_cast<std::size_t>(p76.extra)].text, "33/27CPL");
    // Only the low eight bits count: 256 opens as 0 does.
    for (DipFamily family : {DipFamily::P58, DipFamily::P76E, DipFamily::P80}) {
        const DipChoices zero = DipChoicesFromStored(family, 0), wrapped = DipChoicesFromStored(family, 256);
        EXPECT_EQ(zero.groups, wrapped.groups);
        EXPECT_EQ(zero.extra, wrapped.extra);
    }
    EXPECT_EQ(kP76ECharsPerLine[static_cast<std::size_t>(DipChoicesFromStored(DipFamily::P76E, 256).extra)].text,
              "42/35CPL");
    EXPECT_EQ(kP80Speeds[static_cast<std::size_t>(DipChoicesFromStored(DipFamily::P80, 256).extra)].text, "19200");
}

TEST(DipSwitches, EveryByteReadBackIsSetAgainUnchanged)
{
    // What a reopened dialog shows, Set sends again: only the bits the family never uses are lost.
    const std::pair<DipFamily, std::uint8_t> unused[] = {
        {DipFamily::P58, 0x1A}, {DipFamily::P76E, 0x20}, {DipFamily::P80, 0x00}};
    for (const auto& [family, unusedBits] : unused)
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(DipByte(family, DipChoicesFromStored(family, DipStoredValue(static_cast<std::uint8_t>(b)))),
                      b & ~unusedBits)
                << "family " << static_cast<int>(family) << " byte " << b;
}

TEST(DipSwitches, P76ECharactersPerLineFollowThePaperWidth)
{
    // Picking a 58 mm line length turns "58mm Select" on, and the other way round.
    DipChoices c = All(0, 1); // 42/35, 80 mm
    c.extra = 2;              // 30/25CPL picked
    c = DipTieCharsPerLine(c, true);
    EXPECT_EQ(c.groups[5], 1);
    EXPECT_EQ(DipByte(DipFamily::P76E, c), 0xC0);
    c.groups[5] = 0; // 58 mm turned off again: the first choice for 80 mm
    c = DipTieCharsPerLine(c, false);
    EXPECT_EQ(kP76ECharsPerLine[static_cast<std::size_t>(c.extra)].text, "40/33CPL");
    c.extra = 3;
    c = DipTieCharsPerLine(c, true);
    EXPECT_EQ(DipByte(DipFamily::P76E, c), 0x40);
    const DipChoices reopened = DipChoicesFromStored(DipFamily::P76E, DipStoredValue(DipByte(DipFamily::P76E, c)));
    EXPECT_EQ(reopened.extra, 3);
    EXPECT_EQ(reopened.groups, c.groups);
}

TEST(DipSwitches, RefusesChoicesNoButtonMakes)
{
    DipChoices c = All(0);
    c.groups[2] = 2;
    ExpectRefused(SetDipSwitches(DipFamily::P58, c), "density");
    ExpectRefused(SetDipSwitches(DipFamily::P80, All(0, 4)), "speed");
    ExpectRefused(SetDipSwitches(DipFamily::P76E, All(0, -1)), "chars-per-line");
    EXPECT_EQ(Spaced(SetDipSwitchByte(-27).joined()), "1F 1B 1F BF E5 00");
    EXPECT_EQ(Spaced(SetDipSwitchByte(229).joined()), "1F 1B 1F BF E5 00");
    ExpectRefused(SetDipSwitchByte(256), "value");
    ExpectRefused(SetDipSwitchByte(-129), "value");
}

TEST(DipSwitches, KeysInPrinterIni)
{
    quorlin::test::TempDir dir;
    quorlin::test::ScopedEnv env("QUORLIN_CONFIG_DIR", dir.path().string());
    ASSERT_TRUE(SaveDipSwitchByte(DipFamily::P58, 0xE5));
    ASSERT_TRUE(SaveDipSwitchByte(DipFamily::P80, 0x40));
    const std::string ini = quorlin::test::ReadFile(dir / "Printer.ini");
    EXPECT_NE(ini.find("P58SW=-27"), std::string::npos) << ini;
    EXPECT_NE(ini.find("P80SW=64"), std::string::npos) << ini;
    EXPECT_EQ(LoadDipSwitchByte(DipFamily::P58), 0xE5);
    EXPECT_EQ(LoadDipSwitchByte(DipFamily::P76E), 0x00); // missing: 0

    // Hand-edited values: no digits read as 0, large numbers keep their low eight bits.
    const std::pair<const char*, std::uint8_t> stored[] = {{"abc", 0x00},  {"99999", 0x9F}, {"256", 0x00},
                                                           {"-128", 0x80}, {"  -1", 0xFF},  {"12a", 0x0C}};
    for (const auto& [text, byte] : stored) {
        quorlin::test::WriteFile(dir / "Printer.ini", std::string("[SET]\nP76ESW=") + text + "\n");
        EXPECT_EQ(LoadDipSwitchByte(DipFamily::P76E), byte) << text;
    }
}

} // namespace
} // namespace quorlin::commands::test
