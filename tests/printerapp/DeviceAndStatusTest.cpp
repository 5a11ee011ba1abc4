// Device addresses as link settings, and the printer's status bytes as a queue's reasons.
#include "link/PrinterStatus.h"
#include "printerapp/DeviceUri.h"
#include "printerapp/PrinterCondition.h"

#include <gtest/gtest.h>

namespace quorlin::printerapp {
namespace {

TEST(DeviceUri, AddressesBecomeLinkSettings)
{
    const auto net = ParseDeviceUri("socket://192.168.1.50");
    ASSERT_TRUE(net);
    EXPECT_EQ(net->kind, PortKind::NET);
    EXPECT_EQ(net->printerAddress, 0xC0A80132u);
    EXPECT_EQ(net->printerPort, 9100);
    EXPECT_EQ(ParseDeviceUri("socket://127.0.0.5:9200/")->printerPort, 9200);

    const auto usb = ParseDeviceUri("usblp:///dev/usb/lp1");
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->kind, PortKind::USB);
    EXPECT_EQ(usb->usbNode, "/dev/usb/lp1");

    const auto serial = ParseDeviceUri("serial:///dev/ttyUSB0?baud=9600&flow=rtscts");
    ASSERT_TRUE(serial);
    EXPECT_EQ(serial->kind, PortKind::COM);
    EXPECT_EQ(serial->serialName, "/dev/ttyUSB0");
    EXPECT_EQ(serial->framing.baud, 9600);
    EXPECT_TRUE(serial->framing.hardwareFlow);
    EXPECT_EQ(ParseDeviceUri("serial:///dev/pts/3")->framing.baud, 115200);

    for (const char* bad :
         {"socket://", "socket://0.0.0.0", "socket://255.255.255.255:9100", "socket://10.0.0.1:0",
          "socket://10.0.0.1:70000", "socket://printer.local", "socket://10.0.0.1/queue", "usblp://", "usblp:///dev/",
          "serial://ttyS0", "serial:///dev/ttyS0?baud=fast", "serial:///dev/ttyS0?flow=xon",
          "serial:///dev/ttyS0?parity=odd", "usb://x/y", "file:///tmp/out"})
        EXPECT_FALSE(ParseDeviceUri(bad)) << bad;
}

TEST(DeviceUri, ListedPortsReadBack)
{
    PortEntry usb;
    usb.kind = PortKind::USB;
    usb.node = "/dev/usb/lp0";
    EXPECT_EQ(ParseDeviceUri(DeviceUriFor(usb))->usbNode, "/dev/usb/lp0");
    PortEntry serial;
    serial.kind = PortKind::COM;
    serial.node = "/dev/ttyACM0";
    EXPECT_EQ(ParseDeviceUri(DeviceUriFor(serial))->serialName, "/dev/ttyACM0");
}

// Status bytes as the virtual printer sends them for each condition.
TEST(PrinterCondition, ReasonsAndPaperLevel)
{
    struct Case {
        std::uint32_t status;
        bool empty, low, cover, other, ready;
        int level;
        const char* words;
    };
    const Case cases[] = {
        {0x14000000, false, false, false, false, true, 100, ""},
        {0x1C000C00, true, false, false, false, false, 0, "offline, paper-out"},
        {0x14000300, false, true, false, false, true, 10, "paper-near-end"},
        {0x1C000F00, true, false, false, false, false, 0, "offline, paper-out, paper-near-end"},
        {0x3C000000, false, false, true, false, false, 100, "offline, cover-open"},
        {0x1C000000, false, false, false, true, false, 100, "offline"},
        {0x14080000, false, false, false, true, false, 100, "cutter-error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.status);
        const PrinterCondition got = ConditionOf(c.status);
        EXPECT_EQ(got.mediaEmpty, c.empty);
        EXPECT_EQ(got.mediaLow, c.low);
        EXPECT_EQ(got.coverOpen, c.cover);
        EXPECT_EQ(got.other, c.other);
        EXPECT_EQ(got.ready, c.ready);
        EXPECT_EQ(got.paperLevel, c.level);
        EXPECT_EQ(got.words, c.words);
    }
}

} // namespace
} // namespace quorlin::printerapp
