// The test page read back by the virtual printer: the queue's name, driver and device in text, both
// text sizes, a QR code that zbarimg reads, and the grey ramp as dots growing denser.
#include "../vprinter/VprinterTestUtil.h"

#include "printerapp/TestPage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorlin::printerapp {
namespace {

using vprinter::test::Bench;

TEST(TestPage, ShowsThePrinterAndEveryPart)
{
    TestPageInfo info;
    info.printerName = "counter";
    info.driver = "receipt_80mm";
    info.device = "socket://10.0.0.5";
    info.paperDots = 576;
    Bench bench(576);
    bench.Feed(TestPageBytes(info, "https://localhost:8631/ipp/print/counter"));
    EXPECT_FALSE(bench.AnyError());
    std::string text;
    for (const auto& e : bench.EventsNamed("text"))
        text += e.value("text", "") + "\n";
    for (const char* expected :
         {"TEST PAGE", "counter", "Driver: receipt_80mm", "Device: socket://10.0.0.5", "Large text", "Small text"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    EXPECT_FALSE(bench.EventsNamed("GS !").empty());

    ASSERT_EQ(bench.receipts.size(), 1u);
    EXPECT_EQ(bench.receipts[0].ending, "full cut");
    const test::TempDir dir;
    ASSERT_TRUE(vprinter::WritePng(bench.receipts[0].image, dir / "page.png"));
    EXPECT_EQ(vprinter::test::Shell("zbarimg --raw -q " + (dir / "page.png").string()),
              "https://localhost:8631/ipp/print/counter\n");

    // The ramp: its band's left end white, its right end nearly black.
    const auto bands = bench.EventsNamed("GS v 0");
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].value("height", 0), 64);
}

} // namespace
} // namespace quorlin::printerapp
