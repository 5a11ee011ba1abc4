#include "console/Translate.h"

#include "console/Log.h"
#include "support/CaptureSink.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorlin {
namespace {

using logger::Level;

const std::filesystem::path kRealPlugin = std::filesystem::path(QUORLIN_PLUGIN_BUILD_DIR) / kLanguageLibrary;

std::filesystem::path FakePlugin(const std::string& mode)
{
    return std::filesystem::path(QUORLIN_FAKE_PLUGIN_DIR) / ("libfake_uiresource_" + mode + ".so");
}

// Runs each test with the log captured and the service unloaded afterwards.
class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override { logger::Start(dir / "logs/app.log", false, {sink}); }
    void TearDown() override { Translate_Shutdown(); }

    // The records so far (stops the log to make sure every record has been written).
    std::vector<test::LogRecord> records()
    {
        logger::Shutdown();
        return sink->recordsWithoutBanners();
    }

    test::TempDir dir;
    std::shared_ptr<test::CaptureSink> sink = std::make_shared<test::CaptureSink>();
};

void ExpectRecord(const test::LogRecord& r, Level level, const std::string& message, const std::string& function)
{
    EXPECT_EQ(r.level, level) << r.message;
    EXPECT_EQ(r.message, message);
    EXPECT_EQ(r.function, function);
    EXPECT_FALSE(r.file.empty());
}

TEST_F(TranslateTest, RealLibraryListsChineseAndTranslates)
{
    ASSERT_EQ(Translate_Load(kRealPlugin), 0);
    const LanguageList list = Translate_GetLangList(kTranslateAppKey);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0]->lang, "zh_CN");
    EXPECT_EQ(list[0]->name, "中文");

    EXPECT_EQ(TranslateU8("Clear"), "Clear"); // no language yet: passes unchanged
    ASSERT_EQ(Translate_SetLang(kTranslateAppKey, "zh_CN"), 0);
    EXPECT_EQ(Translate_CurrentLang(), "zh_CN");
    EXPECT_EQ(TranslateU8("Clear"), "清空");
    EXPECT_EQ(TranslateText("Clear"), u"清空");
    EXPECT_EQ(TranslateU8("No such key in any catalogue"), "No such key in any catalogue");
    // The same English word in two places: the monitor's Stop and a running job's Stop.
    EXPECT_EQ(TranslateU8("Stop"), "停止监控");
    EXPECT_EQ(TranslateInContext("job", "Stop"), "停止");
    EXPECT_EQ(TranslateInContext("no such context", "Stop"), "Stop");

    EXPECT_EQ(Translate_SetLang(kTranslateAppKey, ""), 0);
    EXPECT_EQ(TranslateU8("Clear"), "Clear");
    EXPECT_EQ(TranslateInContext("job", "Stop"), "Stop");

    // The real library leaves no warnings behind for a normal run.
    for (const auto& r : records())
        if (r.message.starts_with("GetTranslate"))
            ADD_FAILURE() << r.message;
}

TEST_F(TranslateTest, MissingLibraryLeavesEverythingInEnglish)
{
    EXPECT_EQ(Translate_Load(dir / "nowhere/libuiresource.so"), kTranslateLoadFailed);
    EXPECT_TRUE(Translate_GetLangList(kTranslateAppKey).empty());
    EXPECT_EQ(Translate_SetLang(kTranslateAppKey, "zh_CN"), kTranslateNoSetLang);
    EXPECT_EQ(Translate_SetLang(kTranslateAppKey, ""), 0);
    EXPECT_EQ(TranslateU8("Search"), "Search");

    const auto r = records();
    ASSERT_GE(r.size(), 3u);
    ExpectRecord(r[0], Level::warn, "Load library uiresource32.dll fail!", "Translate_Init");
    const auto rest = std::vector(r.begin() + 1, r.end());
    auto find = [&](const std::string& m) {
        return std::count_if(rest.begin(), rest.end(), [&](const auto& x) { return x.message == m; });
    };
    EXPECT_EQ(find("GetLangList function is NULL!"), 1);
    EXPECT_EQ(find("SetLang function is NULL!"), 1);
}

struct ListCase {
    std::string mode;
    std::size_t entries;
    std::vector<std::pair<Level, std::string>> log; // records expected from Translate_GetLangList
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.mode;
}

class LanguageListTest : public TranslateTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(LanguageListTest, GivesTheListAndRecordsOfTheMisbehaviour)
{
    const ListCase& c = GetParam();
    ASSERT_EQ(Translate_Load(FakePlugin(c.mode)), 0);
    const LanguageList list = Translate_GetLangList(kTranslateAppKey);
    EXPECT_EQ(list.size(), c.entries);

    const auto r = records();
    ASSERT_EQ(r.size(), c.log.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].level, c.log[i].first);
        if (!c.log[i].second.empty()) {
            EXPECT_EQ(r[i].message, c.log[i].second);
        }
        EXPECT_EQ(r[i].function, "Translate_GetLangList");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Misbehaving, LanguageListTest,
    ::testing::Values(ListCase{"zero_length", 0, {{Level::warn, "GetLangList result code = 0"}}},
                      ListCase{"long_length", 0, {{Level::warn, "GetLangList result code = 0"}}},
                      ListCase{"not_json", 0, {{Level::info, "GetLangList result:not json"}, {Level::err, ""}}},
                      ListCase{"langs_not_object", 0, {{Level::info, ""}}},
                      ListCase{"entry_without_lang", 1, {{Level::info, ""}}},
                      ListCase{"element_not_object", 1, {{Level::info, ""}, {Level::err, ""}}}),
    [](const auto& info) { return info.param.mode; });

TEST_F(TranslateTest, EntryWithoutLangIsSkippedAndTheRestKept)
{
    ASSERT_EQ(Translate_Load(FakePlugin("entry_without_lang")), 0);
    const LanguageList list = Translate_GetLangList(kTranslateAppKey);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->lang, "zh");
    EXPECT_EQ(list[0]->name, "中文");
    EXPECT_EQ(list[0]->no, 0);
    EXPECT_EQ(list[0]->code, 0);
    EXPECT_EQ(list[0]->order, 1);
}

TEST_F(TranslateTest, BadTranslationLengthsFallBackToTheKey)
{
    for (const std::string mode : {"zero_length", "long_length"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Translate_Load(FakePlugin(mode)), 0);
        EXPECT_EQ(TranslateU8("Search"), "Search"); // no language: the library is not asked
        ASSERT_EQ(Translate_SetLang(kTranslateAppKey, "fake"), 0);
        EXPECT_EQ(TranslateU8("Search"), "Search");
    }
    ASSERT_EQ(Translate_Load(FakePlugin("not_json")), 0);
    ASSERT_EQ(Translate_SetLang(kTranslateAppKey, "fake"), 0);
    EXPECT_EQ(TranslateU8("Search"), "[translated]");

    const auto r = records();
    std::vector<std::string> translateWarnings;
    for (const auto& x : r)
        if (x.function == "TranslateU8") {
            EXPECT_EQ(x.level, Level::warn);
            translateWarnings.push_back(x.message);
        }
    EXPECT_EQ(translateWarnings, (std::vector<std::string>{"GetTranslate result code = 0, actual len = 0",
                                                           "GetTranslate result code = 0, actual len = 2000"}));
}

TEST_F(TranslateTest, SetLangResults)
{
    ASSERT_EQ(Translate_Load(FakePlugin("refuses_lang")), 0);
    EXPECT_EQ(Translate_SetLang(kTranslateAppKey, "zh"), 7);
    EXPECT_EQ(Translate_CurrentLang(), "");
    EXPECT_EQ(TranslateU8("Search"), "Search");

    ASSERT_EQ(Translate_Load(FakePlugin("no_setlang")), 0);
    EXPECT_EQ(Translate_SetLang(kTranslateAppKey, "zh"), kTranslateNoSetLang);

    ASSERT_EQ(Translate_Load(FakePlugin("not_json")), 0);
    EXPECT_EQ(Translate_SetLang(kTranslateAppKey, "zh"), 0);
    EXPECT_EQ(Translate_CurrentLang(), "zh");

    const auto r = records();
    ASSERT_EQ(r.size(), 3u);
    ExpectRecord(r[0], Level::warn, "SetLang result code = 7", "Translate_SetLang");
    ExpectRecord(r[1], Level::warn, "SetLang function is NULL!", "Translate_SetLang");
    ExpectRecord(r[2], Level::warn, "SetLang result code = 0", "Translate_SetLang");
}

TEST(Utf8ToUtf16Test, DecodesAndReplacesMalformedSequences)
{
    EXPECT_EQ(Utf8ToUtf16("A中\xF0\x9F\x96\xA8"), u"A中\U0001F5A8");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong lead byte
    EXPECT_EQ(Utf8ToUtf16("\xE4\xB8"), u"\uFFFD");       // cut short
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80x"), u"\uFFFDx"); // surrogate
    EXPECT_EQ(Utf8ToUtf16("a\x80"
                          "b"),
              u"a\uFFFDb"); // stray continuation
}

} // namespace
} // namespace quorlin
