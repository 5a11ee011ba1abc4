#include "console/MainSettings.h"
#include "console/QuickCommands.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

class MainSettingsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env{"QUORLIN_CONFIG_DIR", dir.path().string()};
};

TEST_F(MainSettingsTest, MissingFileGivesTheDefaults)
{
    const MainSettings s = LoadMainSettings();
    EXPECT_EQ(s.printerAddress, "192.168.123.100");
    EXPECT_EQ(s.comName, "COM1");
    EXPECT_EQ(s.lptName, "LPT1");
    EXPECT_EQ(s.portSelect, 3);
    EXPECT_EQ(s.printerSelect, 2);
    EXPECT_EQ(s.baudRate, 9600);
    EXPECT_EQ(s.language, 1);
    EXPECT_EQ(s.codePage, 936);
}

TEST_F(MainSettingsTest, SaveWritesDecimalAndDottedTextButNotTheCodePage)
{
    test::WriteFile(dir / "Printer.ini", "[CodePage Select]\nCodePage=950\n");
    MainSettings s;
    s.printerAddress = "10.1.2.3";
    s.comName = "/dev/ttyUSB0";
    s.portSelect = 1;
    s.printerSelect = 0;
    s.baudRate = 115200;
    s.language = 0;
    s.codePage = 1252;
    ASSERT_TRUE(SaveMainSettings(s));
    const std::string text = test::ReadFile(dir / "Printer.ini");
    EXPECT_NE(text.find("Port Select=1\n"), std::string::npos);
    EXPECT_NE(text.find("BaudRate Select=115200\n"), std::string::npos);
    EXPECT_NE(text.find("IP=10.1.2.3\n"), std::string::npos);
    const MainSettings back = LoadMainSettings();
    EXPECT_EQ(back.comName, "/dev/ttyUSB0");
    EXPECT_EQ(back.printerSelect, 0);
    EXPECT_EQ(back.language, 0);
    EXPECT_EQ(back.codePage, 950);
}

TEST(QuickCommandsTest, SamplePerPrinterClass)
{
    EXPECT_EQ(TraditionalSampleFile("/d", 1), "/d/Text_Sample/Traditional_76.kwp");
    EXPECT_EQ(TraditionalSampleFile("/d", 0).filename(), "Traditional_58.kwp");
    EXPECT_TRUE(TraditionalSampleFile("/d", 3).empty());
    EXPECT_TRUE(TraditionalSampleFile("/d", -1).empty());
    EXPECT_EQ(PrinterClassName(2), "POS-80");
}

} // namespace
} // namespace quorlin
