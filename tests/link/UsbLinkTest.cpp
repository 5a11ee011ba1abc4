#include "LinkFixture.h"

#include "link/DeviceIo.h"
#include "link/UsbPrinter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>

namespace quorlin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kOpenFailed = "USB：Failed to open and re-plug the USB or power-on!";
const std::string kArrived = "Detection to a USB printer, open the success!";
const std::string kArrivedFailed = "Failed to open USB printer and re-plug the USB or power!";
const std::string kRemoved = "USB printer is removed from the computer!";

// A fake sysfs and device tree: usbmisc entries with their interface class, and device nodes
// that lead to pseudo-terminals standing in for printers.
class UsbLink : public test::LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        test::Reconfigure([](PortConfig& c) { c.kind = PortKind::USB; });
    }

    void AddInterface(const std::string& name, const char* interfaceClass, const fs::path& node = {})
    {
        const fs::path entry = dir / "sys/class/usbmisc" / name;
        fs::create_directories(entry / "device");
        test::WriteFile(entry / "device/bInterfaceClass", std::string(interfaceClass) + "\n");
        test::WriteFile(entry / "uevent", "MAJOR=180\nMINOR=0\nDEVNAME=usb/" + name + "\n");
        if (!node.empty()) {
            fs::create_directories(dir / "dev/usb");
            fs::create_symlink(node, dir / "dev/usb" / name);
        }
    }

    void Unplug(const std::string& name)
    {
        fs::remove_all(dir / "sys/class/usbmisc" / name);
        fs::remove(dir / "dev/usb" / name);
    }

    fs::path Node(const std::string& name) const { return dir / "dev/usb" / name; }

    test::ScopedEnv sys{"QUORLIN_SYSFS_ROOT", (dir / "sys").string()};
    test::ScopedEnv dev{"QUORLIN_DEV_ROOT", (dir / "dev").string()};
};

TEST_F(UsbLink, FirstPresentPrinterInSystemOrderIsUsed)
{
    test::Pty hid, late, first;
    AddInterface("hiddev0", "03", hid.slavePath); // usbmisc, but no printer
    AddInterface("lp10", "07", late.slavePath);
    AddInterface("lp2", "07", first.slavePath);
    AddInterface("lp1", "07"); // listed, but its node is gone
    EXPECT_EQ(ListUsbPrinters(), (std::vector<fs::path>{Node("lp2"), Node("lp10")}));

    ASSERT_TRUE(SendData("\x1b@"));
    EXPECT_EQ(test::ReadSome(first.master, 2), "\x1b@");
    EXPECT_EQ(StatusText(), "USB：send data successfully! current sended:2 bytes,total sended:2 bytes ");
    EXPECT_EQ(test::ReadSome(late.master, 1, 50ms), "");
}

TEST_F(UsbLink, SearchExaminesTwentyInterfacesAtMost)
{
    test::Pty printer;
    for (int i = 0; i < 20; ++i)
        AddInterface("lp" + std::to_string(i), "07");
    AddInterface("lp20", "07", printer.slavePath);
    EXPECT_TRUE(ListUsbPrinters().empty());
    EXPECT_FALSE(SendData("x"));
    EXPECT_EQ(StatusText(), kOpenFailed);
}

// Exclusive access: a printer held elsewhere cannot be opened, and the next one is not tried.
TEST_F(UsbLink, HeldPrinterFailsWithoutTryingTheNext)
{
    test::Pty a, b;
    AddInterface("lp0", "07", a.slavePath);
    AddInterface("lp1", "07", b.slavePath);
    {
        const link::UniqueFd other = link::OpenExclusive(Node("lp0"), O_RDWR);
        ASSERT_TRUE(other.valid());
        const LinkResult held = SendData("x");
        EXPECT_EQ(held.status, LinkStatus::Busy);
        EXPECT_EQ(StatusText(), kOpenFailed + " (the port is held by another program)");
        EXPECT_FALSE(Link().IsOpen(PortKind::USB));
    }
    ASSERT_TRUE(SendData("x"));
    EXPECT_EQ(test::ReadSome(a.master, 1), "x");
    EXPECT_FALSE(FindUsbPrinter(UsbAccess::Write).valid()) << "the link holds it now";
}

// Arrival and removal act whatever the selected kind, and each shows its report.
TEST_F(UsbLink, HotPlugReportsWhateverTheKind)
{
    Link().SelectPortKind(PortKind::NET);
    shown.clear();
    Link().UsbPrinterArrived();
    EXPECT_EQ(StatusText(), kArrivedFailed);
    EXPECT_FALSE(Link().IsOpen(PortKind::USB));

    test::Pty printer;
    AddInterface("lp0", "07", printer.slavePath);
    Link().UsbPrinterArrived();
    EXPECT_EQ(StatusText(), kArrived);
    EXPECT_TRUE(Link().IsOpen(PortKind::USB));
    Link().UsbPrinterArrived(); // the same printer again: reopened, not leaked or refused
    EXPECT_EQ(StatusText(), kArrived);
    ASSERT_TRUE(Link().OpenUsbReader());
    Link().UsbPrinterArrived(); // while the reader holds the device, the writer shares its open
    EXPECT_EQ(StatusText(), kArrived);

    Link().SelectPortKind(PortKind::COM);
    Unplug("lp0");
    Link().UsbPrinterRemoved();
    EXPECT_EQ(StatusText(), kRemoved);
    EXPECT_FALSE(Link().IsOpen(PortKind::USB));
    EXPECT_TRUE(Link().IsUsbReaderOpen()) << "removal leaves the reader to its owner";
    EXPECT_EQ(shown, (std::vector<std::string>{kArrivedFailed, kArrived, kArrived, kArrived, kRemoved}));
}

TEST_F(UsbLink, RepliesComeThroughTheReader)
{
    test::Pty printer;
    AddInterface("lp0", "07", printer.slavePath);
    std::uint8_t reply[4] = {};

    ASSERT_TRUE(SendData("\x10\x04\x01"));
    EXPECT_EQ(test::ReadSome(printer.master, 3), "\x10\x04\x01");
    EXPECT_EQ(ReadReply(reply, sizeof reply).status, LinkStatus::NotOpen) << "no reader open is a failed read";
    EXPECT_FALSE(Link().IsOpen(PortKind::USB));

    ASSERT_TRUE(SendData("\x10\x04\x02"));
    EXPECT_EQ(test::ReadSome(printer.master, 3), "\x10\x04\x02");
    ASSERT_TRUE(Link().OpenUsbReader());
    ASSERT_EQ(::write(printer.master, "\x12", 1), 1);
    EXPECT_EQ(ReadReply(reply, 1).count, 1u);
    EXPECT_EQ(reply[0], 0x12);
    const LinkResult nothing = ReadReply(reply, 2);
    EXPECT_TRUE(nothing);
    EXPECT_EQ(nothing.count, 0u) << "nothing more within the time-out";
    EXPECT_TRUE(Link().IsUsbReaderOpen());

    // The printer goes away: the failed read says so and closes both handles.
    printer.closeMaster();
    EXPECT_EQ(ReadReply(reply, sizeof reply).status, LinkStatus::Gone);
    EXPECT_FALSE(Link().IsUsbReaderOpen());
    EXPECT_FALSE(Link().IsOpen(PortKind::USB));
}

// usblp allows one open per device: the reader and the writer share it, so closing the ports
// while a reply reader is open, or a hot-plug arrival meanwhile, never locks the writer out.
TEST_F(UsbLink, ReaderAndWriterShareOneOpen)
{
    test::Pty printer;
    AddInterface("lp0", "07", printer.slavePath);
    ASSERT_TRUE(Link().OpenUsbReader());
    ASSERT_TRUE(SendData("a"));
    ClosePorts();
    ASSERT_TRUE(SendData("b")) << "the writer reopens through the reader's open";
    Link().CloseUsbReader();
    ASSERT_TRUE(SendData("c")) << "the writer keeps the device after the reader let go";
    EXPECT_EQ(test::ReadSome(printer.master, 3), "abc");
    ASSERT_TRUE(Link().OpenUsbReader());
    ClosePorts();
    Link().CloseUsbReader();
    EXPECT_TRUE(FindUsbPrinter(UsbAccess::Write).valid()) << "closed once both let go";
}

TEST_F(UsbLink, VanishedPrinterFailsTheSendAndTheNextSendOpensAgain)
{
    auto printer = std::make_unique<test::Pty>();
    AddInterface("lp0", "07", printer->slavePath);
    ASSERT_TRUE(SendData("a"));
    printer->closeMaster();
    EXPECT_EQ(SendData("b").status, LinkStatus::Gone);
    EXPECT_EQ(StatusText(), "USB：send data failed!");
    EXPECT_FALSE(Link().IsOpen(PortKind::USB));
    EXPECT_EQ(SentTotal(), 1);

    Unplug("lp0");
    EXPECT_FALSE(SendData("c"));
    EXPECT_EQ(StatusText(), kOpenFailed);

    printer = std::make_unique<test::Pty>();
    AddInterface("lp0", "07", printer->slavePath);
    EXPECT_TRUE(SendData("d"));
    EXPECT_EQ(test::ReadSome(printer->master, 1), "d");
}

// A slow printer (an impact printer prints some 150 bytes a second) takes a long block for a long
// time: the write goes on as long as the printer does not stand still for the stall limit, however
// much longer than 1 ms a byte the whole block takes. Here it takes the first 4 KB at once, then
// nothing for 8 s while it prints them, then the rest.
TEST_F(UsbLink, SlowPrinterGetsTheWholeBlock)
{
    const fs::path fifo = dir / "slow-lp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int printer = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_EQ(::fcntl(printer, F_SETPIPE_SZ, 4096), 4096);
    AddInterface("lp0", "07", fifo);
    const std::string block(5000, 'S');
    auto reader = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(8s);
        return test::ReadSome(printer, block.size(), 5s);
    });
    const LinkResult sent = SendData(block);
    EXPECT_TRUE(sent) << DescribeResult(sent);
    EXPECT_EQ(reader.get(), block);
    ::close(printer);
}

// With a channel of every kind open, closing the current port closes that kind's only, and
// closing all ports leaves the USB reader alone.
TEST_F(UsbLink, ClosingTouchesOnlyTheChannelsItOwns)
{
    test::Pty usb, serial, parallel;
    test::Listener listener("127.0.34.1");
    AddInterface("lp0", "07", usb.slavePath);
    test::Reconfigure([&](PortConfig& c) {
        c.serialName = serial.slavePath;
        c.parallelName = parallel.slavePath;
        c.printerAddress = listener.target().address;
    });
    const auto select = [](PortKind kind) { test::Reconfigure([&](PortConfig& c) { c.kind = kind; }); };
    const auto openAll = [&] {
        for (const PortKind kind : {PortKind::LPT, PortKind::COM, PortKind::USB, PortKind::NET}) {
            select(kind);
            ASSERT_TRUE(OpenPort());
        }
    };
    const auto openKinds = [] {
        const PrinterLink& l = Link();
        return std::vector<bool>{l.IsOpen(PortKind::LPT), l.IsOpen(PortKind::COM), l.IsOpen(PortKind::USB),
                                 l.IsOpen(PortKind::NET)};
    };
    const std::pair<PortKind, std::vector<bool>> cases[] = {
        {PortKind::LPT, {true, true, true, true}},
        {PortKind::COM, {true, false, true, true}},
        {PortKind::USB, {true, true, false, true}},
        {PortKind::NET, {true, true, true, false}},
    };
    const auto session = Link().Session();
    for (const auto& [kind, stillOpen] : cases) {
        openAll();
        select(kind);
        CloseCurrentPort();
        EXPECT_EQ(openKinds(), stillOpen) << static_cast<int>(kind);
    }
    openAll();
    ASSERT_TRUE(Link().OpenUsbReader());
    ClosePorts();
    EXPECT_EQ(openKinds(), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(Link().IsUsbReaderOpen());
}

TEST(UsbNotifications, OnlyPrinterNodesCount)
{
    for (const char* name : {"lp0", "lp12"})
        EXPECT_TRUE(IsUsbPrinterName(name)) << name;
    for (const char* name : {"lp", "hiddev0", "lpx", "lp0a", "", "xlp0"})
        EXPECT_FALSE(IsUsbPrinterName(name)) << name;
}

// The udev monitor can be watched from an event loop: a descriptor to poll, and processing
// that returns at once when nothing is pending.
TEST(UsbNotifications, MonitorOffersADescriptorAndNeverBlocks)
{
    const auto monitor = RegisterUsbNotifications([](UsbEvent) {});
    if (!monitor)
        GTEST_SKIP() << "udev monitor not available here";
    EXPECT_GE(monitor->Fd(), 0);
    const auto start = std::chrono::steady_clock::now();
    monitor->ProcessPending();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

} // namespace
} // namespace quorlin
