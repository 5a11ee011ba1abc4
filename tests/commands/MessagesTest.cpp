// Refusal messages reach the user through the translation service, with their values filled in.
#include "CommandTestUtil.h"

#include "commands/AdvancedCommands.h"
#include "commands/NetworkCommands.h"
#include "console/Translate.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace quorlin::commands::test {
namespace {

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Translate_Load(std::filesystem::path(QUORLIN_PLUGIN_BUILD_DIR) / kLanguageLibrary), 0);
        ASSERT_EQ(Translate_SetLang(kTranslateAppKey, "zh_CN"), 0);
    }
    void TearDown() override { Translate_Unload(); }
};

TEST_F(MessagesTest, ArgumentsFillTheTranslatedText)
{
    EXPECT_EQ(SetAlarm(0, 70000, 300).refusal().message(), "请输入一个介于 0 和 65535 之间的整数。");
    EXPECT_EQ(SetWifi({std::string(2000, 'S'), "", 6}, 936).refusal().message(), "SSID 和密码合计最多 1017 个字节。");
    EXPECT_EQ(SendWifiCommand("ab", 936).refusal().message(), "输入的命令太短！");
}

TEST_F(MessagesTest, EveryRefusalKeyHasAChineseText)
{
    // The keys as the builders spell them in their source.
    const std::regex key(R"re((?:Refusal\{|TooLong\()\s*"((?:[^"\\]|\\.)*)")re");
    std::set<std::string> keys;
    for (const auto& file :
         std::filesystem::directory_iterator(std::filesystem::path(QUORLIN_SOURCE_DIR) / "src/commands")) {
        std::ifstream in(file.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it)
            keys.insert(std::regex_replace((*it)[1].str(), std::regex(R"(\\")"), "\""));
    }
    EXPECT_GE(keys.size(), 15u);
    for (const std::string& k : keys)
        EXPECT_NE(TranslateU8(k), k) << "no Chinese text for: " << k;
}

} // namespace
} // namespace quorlin::commands::test
