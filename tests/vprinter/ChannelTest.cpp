// The printer on its channels: TCP raw and configuration ports on loopback, a pseudo-terminal
// serial port, a FIFO parallel port and a USB device in a fake sysfs/dev tree, with faults.
#include "VirtualPrinter.h"

#include "VprinterTestUtil.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace quorlin::vprinter {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Handle {
    int fd = -1;
    explicit Handle(int f) : fd(f) {}
    ~Handle()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

int ConnectTcp(const std::string& address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Send(int fd, const std::string& bytes)
{
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Reads what arrives within `wait`.
std::string Receive(int fd, std::chrono::milliseconds wait, std::size_t want)
{
    std::string out;
    const auto end = std::chrono::steady_clock::now() + wait;
    while (out.size() < want) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

template <typename Pred> bool WaitFor(Pred pred, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return pred();
}

bool HasText(VirtualPrinter& p, const std::string& text)
{
    for (const auto& e : p.Events())
        if (e.value("cmd", "") == "text" && e.value("text", "") == text)
            return true;
    return false;
}

using namespace std::string_literals;
const std::string kStatus = "\x1b\x76\x00"s;

TEST(Channels, TwoPrintersOnTwoLoopbackAddresses)
{
    quorlin::test::TempDir dir;
    Options a, b;
    a.address = "127.44.0.2";
    b.address = "127.44.0.3";
    a.outDir = dir / "a";
    b.outDir = dir / "b";
    VirtualPrinter pa(a), pb(b);
    std::string error;
    ASSERT_TRUE(pa.Start(error)) << error;
    ASSERT_TRUE(pb.Start(error)) << error;
    EXPECT_EQ(pa.RawPort(), 9100);
    EXPECT_EQ(pb.ConfigPort(), 4000);

    Handle ra(ConnectTcp("127.44.0.2", 9100)), rb(ConnectTcp("127.44.0.3", 9100));
    ASSERT_GE(ra.fd, 0);
    ASSERT_GE(rb.fd, 0);
    Send(ra.fd, "first\n\x1dV\x00"s);
    Send(rb.fd, "second\n\x1dV\x00"s);
    ASSERT_TRUE(
        WaitFor([&] { return fs::exists(dir / "a/receipt-0001.png") && fs::exists(dir / "b/receipt-0001.png"); }));
    EXPECT_TRUE(HasText(pa, "first"));
    EXPECT_FALSE(HasText(pa, "second"));
    EXPECT_TRUE(HasText(pb, "second"));

    // Status on each configuration port follows that printer's own conditions.
    EXPECT_EQ(pb.Control("status paper-out on"), "ok");
    Handle ca(ConnectTcp("127.44.0.2", 4000)), cb(ConnectTcp("127.44.0.3", 4000));
    Send(ca.fd, kStatus);
    Send(cb.fd, kStatus);
    EXPECT_EQ(Receive(ca.fd, 3000ms, 4), "\x14\x00\x00\x00"s);
    EXPECT_EQ(Receive(cb.fd, 3000ms, 4), "\x1c\x00\x0c\x00"s);

    // Settings sent to the configuration port are stored; raw bytes are kept per channel.
    Send(cb.fd, "\x1f\x1b\x1f\x22\xc0\xa8\x01\x64"s);
    ASSERT_TRUE(WaitFor([&] { return pb.State()["stored"]["network"]["ip"] == "192.168.1.100"; }));
    std::ifstream raw(dir / "b/raw-config.bin", std::ios::binary);
    const std::string rawBytes((std::istreambuf_iterator<char>(raw)), {});
    EXPECT_EQ(rawBytes, kStatus + "\x1f\x1b\x1f\x22\xc0\xa8\x01\x64"s);
}

TEST(Channels, SerialParallelAndUsb)
{
    quorlin::test::TempDir dir;
    Options o;
    o.address = "127.44.0.4";
    o.rawPort = -1;
    o.configPort = -1;
    o.serial = true;
    o.parallel = dir / "lp";
    o.usbRoot = dir / "usb";
    VirtualPrinter p(o);
    std::string error;
    ASSERT_TRUE(p.Start(error)) << error;

    Handle serial(::open(p.SerialPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_GE(serial.fd, 0);
    Send(serial.fd, "on serial\n\x10\x04\x01\x1dI\x43"s);
    EXPECT_EQ(Receive(serial.fd, 3000ms, 11), "\x16_VPRINTER\0"s);
    EXPECT_TRUE(HasText(p, "on serial"));

    Handle parallel(::open(o.parallel.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_GE(parallel.fd, 0);
    Send(parallel.fd, "on parallel\n");
    EXPECT_TRUE(WaitFor([&] { return HasText(p, "on parallel"); }));

    // The USB printer as discovery sees it: a usbmisc class entry whose interface is class 07.
    const fs::path entry = dir / "usb/sys/class/usbmisc/lp0";
    std::ifstream cls(entry / "device/bInterfaceClass");
    std::string interfaceClass;
    cls >> interfaceClass;
    EXPECT_EQ(interfaceClass, "07");
    EXPECT_EQ(p.UsbDevicePath(), (dir / "usb/dev/usb/lp0").string());
    {
        Handle usb(::open(p.UsbDevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        ASSERT_GE(usb.fd, 0);
        Send(usb.fd, "on usb\n" + kStatus + "\x1d(H\x06\x00\x30\x30USB1"s);
        EXPECT_EQ(Receive(usb.fd, 3000ms, 11), "\x14\x00\x00\x00\x37\x22USB1\0"s);
        EXPECT_TRUE(HasText(p, "on usb"));
    }

    EXPECT_EQ(p.Control("usb unplug"), "ok");
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::is_symlink(dir / "usb/dev/usb/lp0"));
    EXPECT_EQ(p.Control("usb plug"), "ok");
    EXPECT_TRUE(fs::exists(entry / "device/bInterfaceClass"));

    // Dropping off the bus while a handle is open: that handle stops working.
    Handle held(::open(p.UsbDevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_GE(held.fd, 0);
    EXPECT_EQ(p.Control("usb drop"), "ok");
    EXPECT_FALSE(fs::exists(entry));
    char c = 'x';
    EXPECT_LT(::write(held.fd, &c, 1), 0);
}

TEST(Channels, AutomaticStatusGoesOutWhileAJobPrints)
{
    Options o;
    o.address = "127.44.0.9";
    o.configPort = -1;
    std::string error;
    o.profile = LoadProfile("vp58", error);
    VirtualPrinter p(o);
    ASSERT_TRUE(p.Start(error)) << error;
    Handle r(ConnectTcp("127.44.0.9", 9100));
    ASSERT_GE(r.fd, 0);
    Send(r.fd, "\x1d\x61\x0f"s);
    EXPECT_EQ(Receive(r.fd, 3000ms, 4), "\x14\x00\x00\x00"s) << "once when enabled";

    // Half a picture has come when the paper runs out: the status goes out before the job ends.
    const std::string picture = "\x1dv0\x00\x30\x00\x64\x00"s + std::string(48 * 100, '\x55');
    Send(r.fd, picture.substr(0, 2000));
    EXPECT_EQ(p.Control("status paper-out on"), "ok");
    EXPECT_EQ(Receive(r.fd, 3000ms, 4), "\x1c\x00\x0c\x00"s);
    Send(r.fd, picture.substr(2000) + "\x1d(H\x06\x00\x30\x30"s + "DONE");
    EXPECT_EQ(Receive(r.fd, 3000ms, 7), "\x37\x22"
                                        "DONE\0"s);
    EXPECT_EQ(p.State()["profile"]["model"], "VP58");
}

TEST(Channels, Faults)
{
    quorlin::test::TempDir dir;
    Options o;
    o.address = "127.44.0.5";
    o.outDir = dir.path();
    VirtualPrinter p(o);
    std::string error;
    ASSERT_TRUE(p.Start(error)) << error;

    EXPECT_EQ(p.Control("fault refuse on"), "ok");
    EXPECT_LT(ConnectTcp("127.44.0.5", 9100), 0);
    EXPECT_LT(ConnectTcp("127.44.0.5", 4000), 0);
    EXPECT_EQ(p.Control("fault refuse off"), "ok");
    Handle c(ConnectTcp("127.44.0.5", 4000));
    ASSERT_GE(c.fd, 0);

    EXPECT_EQ(p.Control("fault silent on"), "ok");
    Send(c.fd, kStatus);
    EXPECT_EQ(Receive(c.fd, 300ms, 4), "");
    EXPECT_EQ(p.Control("fault silent off"), "ok");

    EXPECT_EQ(p.Control("fault slow 400"), "ok");
    Send(c.fd, kStatus);
    EXPECT_EQ(Receive(c.fd, 100ms, 4), "") << "answered before the delay";
    EXPECT_EQ(Receive(c.fd, 5000ms, 4), "\x14\x00\x00\x00"s);
    EXPECT_EQ(p.Control("fault slow 0"), "ok");

    // A connection reset after 5 bytes of a block: the printer kept exactly those 5 bytes.
    EXPECT_EQ(p.Control("fault reset 5"), "ok");
    Handle r(ConnectTcp("127.44.0.5", 9100));
    Send(r.fd, "0123456789\n");
    char buf[8];
    pollfd pf{r.fd, POLLIN, 0};
    ASSERT_EQ(::poll(&pf, 1, 5000), 1);
    EXPECT_LE(::read(r.fd, buf, sizeof buf), 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / "raw-raw.bin") && fs::file_size(dir / "raw-raw.bin") == 5; }));

    EXPECT_EQ(p.Control("fault bogus").rfind("error", 0), 0u);
    EXPECT_EQ(p.Control("status lid on").rfind("error", 0), 0u);
}

TEST(Channels, ControlSocketAnswersLineByLine)
{
    quorlin::test::TempDir dir;
    Options o;
    o.rawPort = -1;
    o.configPort = -1;
    o.controlSocket = dir / "control";
    VirtualPrinter p(o);
    std::string error;
    ASSERT_TRUE(p.Start(error)) << error;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Handle h(fd);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, o.controlSocket.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    Send(fd, "status cover-open on\nstatus\n");
    EXPECT_EQ(Receive(fd, 3000ms, 15), "ok\n3c 00 00 00\n");
}

TEST(Channels, MacOptionTakesSixHexBytes)
{
    const std::array<std::uint8_t, 6> mac{0x02, 0x51, 0x0a, 0x00, 0x00, 0xff};
    EXPECT_EQ(VirtualPrinter::ParseMac("02-51-0A-00-00-FF"), mac);
    EXPECT_EQ(VirtualPrinter::ParseMac("02:51:0a:00:00:ff"), mac);
    for (const char* bad : {"", "02-51-0A-00-00", "02-51-0A-00-00-FF-", "02-51-0A-00-00-FG", "02_51_0A_00_00_FF"})
        EXPECT_EQ(VirtualPrinter::ParseMac(bad), std::nullopt) << bad;
}

TEST(Channels, NetworkSearchAnswersTheAskerAndTakesNewAddresses)
{
    Options o;
    o.address = "127.44.0.7";
    o.rawPort = -1;
    o.configPort = -1;
    o.searchPort = 0;
    VirtualPrinter p(o);
    std::string error;
    ASSERT_TRUE(p.Start(error)) << error;

    Handle udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(p.SearchPort()));
    ::inet_pton(AF_INET, "127.44.0.7", &to.sin_addr);
    auto ask = [&](const std::string& packet) {
        ::sendto(udp.fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    };
    ask("KD0001FIND");
    const std::string reply = Receive(udp.fd, 3000ms, 34);
    ASSERT_EQ(reply.size(), 34u);
    EXPECT_EQ(reply.substr(0, 11), "KD0001FOUND");
    const std::string mac = reply.substr(11, 6);
    EXPECT_EQ(mac, "\x02\x51\x7f\x2c\x00\x07"s);
    EXPECT_EQ(reply.substr(19, 4), "\x7f\x2c\x00\x07"s); // its address, first octet first
    EXPECT_EQ(reply.substr(31, 3), "\x8c\x23\x00"s);     // port 9100 low byte first, static

    // A set request for another MAC changes nothing; one for this printer stores the addresses.
    const std::string settings = "\0\0\xc0\xa8\x01\x64\xff\xff\xff\x00\xc0\xa8\x01\x01\x8c\x23\x01"s;
    ask("KD0001SAVE" + "\x02\x51\x00\x00\x00\x00"s + settings);
    ask("KD0001SAVE" + mac + settings);
    ASSERT_TRUE(WaitFor([&] { return p.State()["stored"]["network"]["ip"] == "192.168.1.100"; }));
    const auto net = p.State()["stored"]["network"];
    EXPECT_EQ(net["mask"], "255.255.255.0");
    EXPECT_EQ(net["gateway"], "192.168.1.1");
    EXPECT_EQ(net["dhcp"], true);
    int foreign = 0;
    for (const auto& e : p.Events())
        foreign += e.value("note", "") == "for another printer";
    EXPECT_EQ(foreign, 1);
}

TEST(Channels, QueueTicketsFromTheStoredTemplate)
{
    Options o;
    o.rawPort = -1;
    o.configPort = -1;
    VirtualPrinter p(o);
    std::string error;
    ASSERT_TRUE(p.Start(error)) << error;
    EXPECT_EQ(p.Control("queue-ticket").rfind("error", 0), 0u) << "queue tickets start switched off";

    const std::string block = vprinter::test::QueueBlock();
    p.Inject("raw", {block.begin(), block.end()});
    EXPECT_EQ(p.Control("queue-ticket"), "ok: ticket 1");
    EXPECT_EQ(p.Control("queue-ticket"), "ok: ticket 2");
    EXPECT_EQ(p.Receipts().size(), 2u);
    std::vector<std::string> texts;
    for (const auto& e : p.Events())
        if (e.value("ch", "") == "queue" && e.value("cmd", "") == "text")
            texts.push_back(e["text"]);
    EXPECT_EQ(texts, (std::vector<std::string>{"PLEASE WAIT FOR YOUR SERVICE SOON", "1", "2024-03-05",
                                               "PLEASE WAIT FOR YOUR SERVICE SOON", "2", "2024-03-05"}));
}

} // namespace
} // namespace quorlin::vprinter

namespace quorlin::vprinter {
namespace {

TEST(Channels, KeptReceiptsAreHeldToAMemoryBudget)
{
    // Three receipts of 576 x 20000 dots: together past the budget, so the oldest goes.
    Options o;
    o.rawPort = o.configPort = -1;
    VirtualPrinter printer(o);
    std::string stream;
    for (int i = 0; i < 3; ++i)
        stream += test::Hex("1d 76 30 00 48 00 20 4e") + std::string(72 * 20000, '\x81') + test::Hex("1d 56 00");
    printer.Inject("raw", std::vector<std::uint8_t>(stream.begin(), stream.end()));
    const auto receipts = printer.Receipts();
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_EQ(receipts.back().number, 3);
    EXPECT_EQ(receipts.back().image.height, 20000);
}

} // namespace
} // namespace quorlin::vprinter
