// The tool's own link reaches the virtual printer on every port kind, and replies come back.
#include "VirtualPrinter.h"

#include "link/PrinterLink.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace quorlin::vprinter {
namespace {

using namespace std::chrono_literals;

bool WaitForText(VirtualPrinter& p, const std::string& text)
{
    for (int i = 0; i < 300; ++i) {
        for (const auto& e : p.Events())
            if (e.value("cmd", "") == "text" && e.value("text", "") == text)
                return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Reads until `count` bytes came (the printer answers on its own thread).
std::string ReadReplyBytes(std::size_t count)
{
    std::string out;
    for (int i = 0; i < 100 && out.size() < count; ++i) {
        std::uint8_t buf[16];
        const LinkResult read = ReadReply(buf, sizeof buf, 20ms);
        if (!read)
            break;
        out.append(reinterpret_cast<char*>(buf), read.count);
    }
    return out;
}

class LinkToVirtualPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        Options o;
        o.address = "127.44.0.6";
        o.rawPort = 0; // the cases run side by side
        o.configPort = -1;
        o.serial = true;
        o.parallel = dir / "lp";
        o.usbRoot = dir / "usb";
        printer = std::make_unique<VirtualPrinter>(o);
        std::string error;
        ASSERT_TRUE(printer->Start(error)) << error;
        ClosePorts();
        Link().Configure(PortConfig{});
    }
    void TearDown() override
    {
        ClosePorts();
        Link().CloseUsbReader();
    }
    void Use(PortKind kind, const std::function<void(PortConfig&)>& change = {})
    {
        PortConfig config = Link().Config();
        config.kind = kind;
        if (change)
            change(config);
        Link().Configure(config);
    }

    test::TempDir dir;
    test::ScopedEnv config{"QUORLIN_CONFIG_DIR", dir.path().string()};
    test::ScopedEnv sysfs{"QUORLIN_SYSFS_ROOT", (dir.path() / "usb/sys").string()};
    test::ScopedEnv dev{"QUORLIN_DEV_ROOT", (dir.path() / "usb/dev").string()};
    std::unique_ptr<VirtualPrinter> printer;
};

const std::string kStatusRequest("\x1b\x76\x00", 3);
const std::string kStatusAnswer("\x14\x00\x00\x00", 4);

TEST_F(LinkToVirtualPrinter, Network)
{
    Use(PortKind::NET, [&](PortConfig& c) {
        c.printerAddress = *ParseIpv4("127.44.0.6");
        c.printerPort = static_cast<std::uint16_t>(printer->RawPort());
    });
    ASSERT_TRUE(SendData("over tcp\n")) << StatusText();
    EXPECT_TRUE(WaitForText(*printer, "over tcp"));
    ASSERT_TRUE(SendData(kStatusRequest));
    EXPECT_EQ(ReadReplyBytes(4), kStatusAnswer);
}

TEST_F(LinkToVirtualPrinter, Serial)
{
    Use(PortKind::COM, [&](PortConfig& c) { c.serialName = printer->SerialPath(); });
    ASSERT_TRUE(SendData("over serial\n")) << StatusText();
    EXPECT_TRUE(WaitForText(*printer, "over serial"));
    ASSERT_TRUE(SendData(kStatusRequest));
    EXPECT_EQ(ReadReplyBytes(4), kStatusAnswer);
}

TEST_F(LinkToVirtualPrinter, Parallel)
{
    Use(PortKind::LPT, [&](PortConfig& c) { c.parallelName = (dir.path() / "lp").string(); });
    ASSERT_TRUE(SendData("over parallel\n")) << StatusText();
    EXPECT_TRUE(WaitForText(*printer, "over parallel"));
}

TEST_F(LinkToVirtualPrinter, UsbWithPlugAndUnplug)
{
    Use(PortKind::USB);
    ASSERT_TRUE(SendData("over usb\n")) << StatusText();
    EXPECT_TRUE(WaitForText(*printer, "over usb"));
    ASSERT_TRUE(Link().OpenUsbReader());
    ASSERT_TRUE(SendData(kStatusRequest));
    EXPECT_EQ(ReadReplyBytes(4), kStatusAnswer);

    ClosePorts();
    Link().CloseUsbReader();
    EXPECT_EQ(printer->Control("usb unplug"), "ok");
    EXPECT_FALSE(SendData("nobody there\n"));
    EXPECT_EQ(printer->Control("usb plug"), "ok");
    EXPECT_TRUE(SendData("back again\n")) << StatusText();
    EXPECT_TRUE(WaitForText(*printer, "back again"));
}

} // namespace
} // namespace quorlin::vprinter
