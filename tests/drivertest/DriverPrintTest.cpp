// The driver test in one call, and the printer catalogue, against a CUPS scheduler of the test's own.
#include "drivertest/DriverPrint.h"
#include "drivertest/PrinterCatalog.h"
#include "support/CupsScheduler.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorlin::drivertest {
namespace {

using test::CupsScheduler;

const std::vector<std::string> kTestPage = {"恭喜！", "如果正确打印该信息，", "则说明打印机的驱动已经正确安装!",
                                            "驱动测试完成!"};

class DriverPrint : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = CupsScheduler::WhyUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        cups = std::make_unique<CupsScheduler>();
    }

    std::unique_ptr<CupsScheduler> cups;
};

TEST_F(DriverPrint, CatalogueFollowsTheSpooler)
{
    cups->AddQueue("front");
    cups->AddQueue("back");
    const auto catalog = SystemPrinters();
    EXPECT_EQ(catalog->Printers(), (std::vector<std::string>{"back", "front"}));
    EXPECT_EQ(catalog->DefaultPrinter(), "");
    cups->SetDefault("back");
    EXPECT_EQ(catalog->DefaultPrinter(), "back");
    cups->RemoveQueue("back");
    EXPECT_EQ(catalog->DefaultPrinter(), "");
    EXPECT_EQ(catalog->Printers(), std::vector<std::string>{"front"});
}

TEST_F(DriverPrint, CopiesArePagesOfOneDriverTestJobOnTheDefaultPrinter)
{
    cups->AddQueue("front");
    const auto output = cups->AddQueue("back");
    cups->SetDefault("back");

    const DriverTestResult result = RunDriverTest({"", 2}, *SystemPrinters());
    EXPECT_EQ(result.error, DriverTestError::None);
    EXPECT_EQ(result.printer, "back");

    const auto jobs = cups->SettledJobsAfter(0);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, "Driver Test");
    EXPECT_EQ(jobs[0].printer, "back");
    ASSERT_TRUE(jobs[0].completed);
    EXPECT_EQ(test::PdfPageLines(output), (std::vector<std::vector<std::string>>{kTestPage, kTestPage}));
}

TEST_F(DriverPrint, NamedPrinterIsUsedAndRefusedRequestsPrintNothing)
{
    cups->AddQueue("front");
    const auto output = cups->AddQueue("back");
    cups->SetDefault("front");
    const auto catalog = SystemPrinters();

    EXPECT_EQ(RunDriverTest({"back", 1}, *catalog).error, DriverTestError::None);
    auto jobs = cups->SettledJobsAfter(0);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "back");
    EXPECT_EQ(test::PdfPageLines(output), std::vector<std::vector<std::string>>{kTestPage});

    const int last = cups->LastJobId();
    EXPECT_EQ(RunDriverTest({"side", 1}, *catalog).error, DriverTestError::UnknownPrinter);
    EXPECT_EQ(RunDriverTest({"back", 0}, *catalog).error, DriverTestError::BadCopies);
    cups->RemoveQueue("front");
    EXPECT_EQ(RunDriverTest({"", 1}, *catalog).error, DriverTestError::NoDefaultPrinter);
    EXPECT_TRUE(cups->SettledJobsAfter(last).empty());
}

// quorlinctl driver-test runs the same print: exit 0 and one job, a refused request exit 2 with
// the reason and no job.
TEST_F(DriverPrint, CommandLinePrintsOnTheSameCode)
{
    const auto output = cups->AddQueue("back");
    const test::TempDir settings;
    // libcups loses a few strings of its PPD cache on every print; not ours to report.
    test::WriteFile(settings.path() / "lsan.supp", "leak:_ppdCacheCreateWithPPD\n");
    const test::ScopedEnv leaks("LSAN_OPTIONS", "suppressions=" + (settings.path() / "lsan.supp").string());
    const auto printed = test::RunQuorlinctl(settings.path(), {"driver-test", "--printer", "back", "--copies", "2"});
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, "Driver Test: printed on back\n");
    const auto jobs = cups->SettledJobsAfter(0);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, "Driver Test");
    EXPECT_EQ(test::PdfPageLines(output), (std::vector<std::vector<std::string>>{kTestPage, kTestPage}));

    const int last = cups->LastJobId();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"driver-test", "--printer", "side"},
          std::vector<std::string>{"driver-test", "--copies", "0"}, std::vector<std::string>{"driver-test"}}) {
        const auto refused = test::RunQuorlinctl(settings.path(), args);
        EXPECT_EQ(refused.status, 2) << args.back();
        EXPECT_FALSE(refused.err.empty());
    }
    EXPECT_TRUE(cups->SettledJobsAfter(last).empty());
}

} // namespace
} // namespace quorlin::drivertest
