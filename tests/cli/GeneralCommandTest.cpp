// quorlinctl commands that need no printer.
#include "support/RunCtl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

TEST(IniCommand, ChangesOneValueAndKeepsTheRestOfTheFile)
{
    test::TempDir dir;
    test::WriteFile(dir / "Printer.ini", "; mine\r\n[Printer Address]\r\nIP=10.0.0.1\r\n[Other]\r\nA=1\r\n");

    EXPECT_EQ(test::RunQuorlinctl(dir.path(), {"ini", "printer address", "ip", "127.0.0.91"}).status, 0);
    EXPECT_EQ(test::ReadFile(dir / "Printer.ini"),
              "; mine\r\n[Printer Address]\r\nIP=127.0.0.91\r\n[Other]\r\nA=1\r\n");

    const test::CtlOutcome read = test::RunQuorlinctl(dir.path(), {"ini", "Printer Address", "IP"});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out, "127.0.0.91\n");

    const test::CtlOutcome bad = test::RunQuorlinctl(dir.path(), {"ini", "Printer Address"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("SECTION KEY"), std::string::npos);
    EXPECT_EQ(test::RunQuorlinctl(dir.path(), {"ini", "NET", "SSID", "a\nIPADDR=1.2.3.4"}).status, 1);
}

} // namespace
} // namespace quorlin
