#include "console/Settings.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorlin {
namespace {

using test::ReadFile;
using test::WriteFile;

class SettingsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env{"QUORLIN_CONFIG_DIR", (dir / "config").string()};
    std::filesystem::path ini = dir / "config/Printer.ini";
};

// Written by the Windows tool: CRLF, a byte-order mark, lower-case section, blanks, comments.
const std::string kWindowsIni = "\xEF\xBB\xBF"
                                "; printer tool settings\r\n"
                                "[printer set]\r\n"
                                "port select = 1\r\n"
                                "Printer Select=0\r\n"
                                "\r\n"
                                "[Vendor Extra]\r\n"
                                "; keep me\r\n"
                                "Foo=bar baz\r\n"
                                "[Printer Address]\r\n"
                                "IP=  10.0.0.7  \r\n"
                                "[NET]\r\n"
                                "SSID=\"My Shop\"\r\n";

TEST_F(SettingsTest, MissingFileGivesDefaultsAndWriteCreatesIt)
{
    EXPECT_EQ(ReadSettingInt("Printer Set", "Port Select", 3), 3);
    EXPECT_EQ(ReadSettingText("Port Name", "Com Name", "COM1"), "COM1");
    ASSERT_TRUE(WriteSettingInt("Printer Set", "Port Select", 1));
    EXPECT_EQ(ReadFile(ini), "[Printer Set]\nPort Select=1\n");
    EXPECT_EQ(ReadSettingInt("Printer Set", "Port Select", 3), 1);
}

TEST_F(SettingsTest, ReadsWindowsFileIgnoringCaseBlanksAndLineEnds)
{
    WriteFile(ini, kWindowsIni);
    EXPECT_EQ(ReadSettingInt("Printer Set", "Port Select", 3), 1);
    EXPECT_EQ(ReadSettingInt("PRINTER SET", "printer select", 2), 0);
    EXPECT_EQ(ReadSettingText("Printer Address", "IP", "192.168.123.100"), "10.0.0.7");
    EXPECT_EQ(ReadSettingText("NET", "SSID", ""), "My Shop");
    EXPECT_EQ(ReadSettingText("Printer Set", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ReadSettingInt("Language Select", "Language", 1), 1);
}

TEST_F(SettingsTest, WriteChangesOneLineAndKeepsEverythingElse)
{
    WriteFile(ini, kWindowsIni);
    ASSERT_TRUE(WriteSettingInt("Printer Set", "Port Select", 3));
    ASSERT_TRUE(WriteSettingText("printer set", "BaudRate Select", "115200"));
    ASSERT_TRUE(WriteSettingAddress("IPADDR", 0xC0A80164));
    ASSERT_TRUE(WriteSettingText("Language Select", "Language", "0"));

    const std::string expected = "\xEF\xBB\xBF"
                                 "; printer tool settings\r\n"
                                 "[printer set]\r\n"
                                 "port select=3\r\n"
                                 "Printer Select=0\r\n"
                                 "BaudRate Select=115200\r\n"
                                 "\r\n"
                                 "[Vendor Extra]\r\n"
                                 "; keep me\r\n"
                                 "Foo=bar baz\r\n"
                                 "[Printer Address]\r\n"
                                 "IP=  10.0.0.7  \r\n"
                                 "[NET]\r\n"
                                 "SSID=\"My Shop\"\r\n"
                                 "IPADDR=192.168.1.100\r\n"
                                 "\r\n"
                                 "[Language Select]\r\n"
                                 "Language=0\r\n";
    EXPECT_EQ(ReadFile(ini), expected);
}

TEST_F(SettingsTest, IntegersReadTheProfileWay)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"42", 42},
                 {"  -7", -7},
                 {"+5", 5},
                 {"12abc", 12},
                 {"abc", 0},
                 {"0x10", 0},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseProfileInt(c.text), c.value) << c.text;

    WriteFile(ini, "[S]\nEmpty=\nWord=abc\n");
    EXPECT_EQ(ReadSettingInt("S", "Empty", 9), 9); // an empty value counts as absent
    EXPECT_EQ(ReadSettingInt("S", "Word", 9), 0);
}

TEST_F(SettingsTest, TextIsCutAt127CharactersWithoutSplittingOne)
{
    std::string chinese;
    for (int i = 0; i < 130; ++i)
        chinese += "\xE4\xB8\xAD"; // 中
    WriteFile(ini, "[S]\nLong=" + std::string(300, 'x') + "\nWide=" + chinese + "\n");
    EXPECT_EQ(ReadSettingText("S", "Long", ""), std::string(127, 'x'));
    EXPECT_EQ(ReadSettingText("S", "Wide", ""), chinese.substr(0, 127 * 3));
}

TEST_F(SettingsTest, DeleteRemovesEveryLineOfTheKeyAndNothingElse)
{
    WriteFile(ini, "[NET]\r\nKEY=one\r\nSSID=Shop\r\nkey = two\r\n[Other]\r\nKEY=stays\r\n");
    ASSERT_TRUE(DeleteSetting("net", "Key"));
    EXPECT_EQ(ReadFile(ini), "[NET]\r\nSSID=Shop\r\n[Other]\r\nKEY=stays\r\n");
    EXPECT_EQ(ReadSettingText("NET", "KEY", "gone"), "gone");
    // Nothing to delete: the file stays as it is, and a missing file is not created.
    ASSERT_TRUE(DeleteSetting("NET", "KEY"));
    EXPECT_EQ(ReadFile(ini), "[NET]\r\nSSID=Shop\r\n[Other]\r\nKEY=stays\r\n");
    std::filesystem::remove(ini);
    ASSERT_TRUE(DeleteSetting("NET", "KEY"));
    EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(SettingsTest, TextCanBeCutShorter)
{
    WriteFile(ini, "[QR]\nECCLevel=100%%\n");
    EXPECT_EQ(ReadSettingText("QR", "ECCLevel", "25%", 4), "100%");
    EXPECT_EQ(ReadSettingText("QR", "Scale", "中文字", 2), "中文");
}

TEST_F(SettingsTest, RefusesValuesThatWouldAddLines)
{
    WriteFile(ini, kWindowsIni);
    EXPECT_FALSE(WriteSettingText("NET", "SSID", "x\r\nIPADDR=1.2.3.4"));
    EXPECT_FALSE(WriteSettingText("NET", "A=B", "1"));
    EXPECT_FALSE(WriteSettingText("N]ET", "A", "1"));
    EXPECT_EQ(ReadFile(ini), kWindowsIni);
}

TEST_F(SettingsTest, BadFilesGiveDefaultsAndKeepTheirBytesOnWrite)
{
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<char>((i * 7919) % 251));
    const std::string hugeLine = "[Printer Set]\nNote=" + std::string(1 << 20, 'y') + "\nPort Select=2\n";
    const std::string repeated = "[Printer Set]\nPrinter Select=1\n[Printer Set]\nPort Select=0\n";

    struct Case {
        std::string name;
        std::string bytes;
        int portSelect;
    } cases[] = {{"garbage", garbage, 3}, {"huge line", hugeLine, 2}, {"repeated section", repeated, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(ini, c.bytes);
        // A repeated section is looked up in its first occurrence only, as the profile calls do.
        EXPECT_EQ(ReadSettingInt("Printer Set", "Port Select", 3), c.portSelect);
        ASSERT_TRUE(WriteSettingText("Port Name", "Com Name", "COM2"));
        const std::string after = ReadFile(ini);
        EXPECT_EQ(after.substr(0, c.bytes.size()), c.bytes);
        EXPECT_EQ(ReadSettingText("Port Name", "Com Name", "COM1"), "COM2");
    }
}

TEST_F(SettingsTest, UnreadableSettingsAreNeverReplaced)
{
    std::filesystem::create_directories(ini); // a folder where the file should be
    EXPECT_EQ(ReadSettingInt("Printer Set", "Port Select", 3), 3);
    EXPECT_FALSE(WriteSettingInt("Printer Set", "Port Select", 1));
    EXPECT_TRUE(std::filesystem::is_directory(ini));
}

TEST_F(SettingsTest, AWriteLeavesNoTemporaryFileBehind)
{
    WriteFile(ini, kWindowsIni);
    ASSERT_TRUE(WriteSettingInt("Printer Set", "Port Select", 0));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(ini.parent_path()))
        ++files;
    EXPECT_EQ(files, 1);
}

} // namespace
} // namespace quorlin
