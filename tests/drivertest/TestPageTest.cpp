#include "drivertest/TestPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlin::drivertest {
namespace {

// Writes down every call, and fails the steps it is told to fail.
class RecordingDevice final : public PageDevice {
public:
    bool failBeginDocument = false;
    int failBeginPage = -1; // 0-based page whose BeginPage fails
    std::vector<std::u16string> calls;

    TextMetrics Metrics() override
    {
        calls.push_back(u"metrics");
        return {12, 3};
    }
    bool BeginDocument(std::string_view name) override
    {
        calls.push_back(u"document " + std::u16string(name.begin(), name.end()));
        return !failBeginDocument;
    }
    bool BeginPage() override
    {
        calls.push_back(u"page");
        return m_pages++ != failBeginPage;
    }
    void DrawText(int x, int top, std::u16string_view text) override
    {
        const std::string where = std::to_string(x) + "," + std::to_string(top) + " ";
        calls.push_back(std::u16string(where.begin(), where.end()) + std::u16string(text));
    }
    bool EndPage() override
    {
        calls.push_back(u"end page");
        return true;
    }
    bool EndDocument() override
    {
        calls.push_back(u"end document");
        return true;
    }

private:
    int m_pages = 0;
};

// One page as the device sees it with a 12-unit font and 3 units of leading.
using Calls = std::vector<std::u16string>;

const Calls kPage = {u"page",
                     u"0,0 恭喜！",
                     u"0,15 如果正确打印该信息，",
                     u"0,30 则说明打印机的驱动已经正确安装!",
                     u"0,45 驱动测试完成!",
                     u"0,60    ",
                     u"0,75    ",
                     u"0,90    ",
                     u"end page"};

TEST(TestPage, OneDocumentWhosePagesEachHoldTheSevenLinesFromTheTop)
{
    for (int pages : {1, 3}) {
        RecordingDevice device;
        EXPECT_TRUE(PrintTestDocument(device, "Vantrel Driver test", pages));
        Calls expected{u"metrics", u"document Vantrel Driver test"};
        for (int i = 0; i < pages; ++i)
            expected.insert(expected.end(), kPage.begin(), kPage.end());
        expected.push_back(u"end document");
        EXPECT_EQ(device.calls, expected) << pages << " pages";
    }
}

TEST(TestPage, FailedStepsStopThePrintButStillEndAnOpenDocument)
{
    RecordingDevice refused;
    refused.failBeginDocument = true;
    EXPECT_FALSE(PrintTestDocument(refused, "Driver Test", 2));
    EXPECT_EQ(refused.calls, (Calls{u"metrics", u"document Driver Test"}));

    RecordingDevice secondPageFails;
    secondPageFails.failBeginPage = 1;
    EXPECT_FALSE(PrintTestDocument(secondPageFails, "Driver Test", 3));
    Calls expected{u"metrics", u"document Driver Test"};
    expected.insert(expected.end(), kPage.begin(), kPage.end());
    expected.insert(expected.end(), {u"page", u"end document"});
    EXPECT_EQ(secondPageFails.calls, expected);

    RecordingDevice noPages;
    EXPECT_FALSE(PrintTestDocument(noPages, "Driver Test", 0));
    EXPECT_TRUE(noPages.calls.empty());
}

} // namespace
} // namespace quorlin::drivertest
