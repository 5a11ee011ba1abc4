// The device list's network printers: those on the computer's segment that answer the search,
// each at the raw port it reports, on a segment of the test's own.
#include "printerapp/NetworkDevices.h"
#include "PrinterHost.h"
#include "support/NetNamespace.h"

#include <gtest/gtest.h>

namespace quorlin::printerapp {
namespace {

using namespace std::chrono_literals;

TEST(NetworkDevices, ThePrintersThatAnswerTheSearchAreListedAtTheirPorts)
{
    if (const auto why = quorlin::test::NamespaceUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    netadmin::test::PrinterLan lan("10.21.1.1/24");
    lan.AddPrinter("10.21.1.11/24", {0x02, 0x51, 0, 0, 0, 0x30});
    lan.AddPrinter("10.21.1.12/24", {0x02, 0x51, 0, 0, 0, 0x0b}, 9101);
    std::vector<std::string> problems;
    std::vector<NetworkDevice> found;
    {
        const auto inside = lan.tool().Enter();
        found = SearchNetworkPrinters(1000ms, [&](const std::string& problem) { problems.push_back(problem); });
    }
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].info, "Network printer 02-51-00-00-00-0B (10.21.1.12)");
    EXPECT_EQ(found[0].uri, "socket://10.21.1.12:9101");
    EXPECT_EQ(found[1].info, "Network printer 02-51-00-00-00-30 (10.21.1.11)");
    EXPECT_EQ(found[1].uri, "socket://10.21.1.11");
}

} // namespace
} // namespace quorlin::printerapp
