#include "LinkFixture.h"

#include "console/Translate.h"
#include "link/DeviceIo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <future>
#include <termios.h>
#include <thread>

namespace quorlin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kSentTail = " has been sent the data,if the printer is no action,please detect connection!";

// A serial port on a pseudo-terminal; the test reads what the printer would receive from the
// master side and checks the line settings through a second open of the slave.
class SerialLink : public test::LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        test::Reconfigure([&](PortConfig& c) {
            c.kind = PortKind::COM;
            c.serialName = pty.slavePath;
        });
    }

    termios LineSettings() const
    {
        termios t{};
        const int fd = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_EQ(::tcgetattr(fd, &t), 0);
        ::close(fd);
        return t;
    }

    int LineSpeed() const
    {
        const int fd = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const int speed = link::SerialSpeed(fd);
        ::close(fd);
        return speed;
    }

    test::Pty pty;
};

TEST(SerialFraming, MapsToControlFlags)
{
    struct Case {
        SerialFraming framing;
        tcflag_t flags;
    };
    const Case cases[] = {
        {{9600, 8, 0, 0, false}, CS8},
        {{9600, 7, 1, 2, true}, CS7 | PARENB | PARODD | CSTOPB | CRTSCTS},
        {{9600, 6, 2, 1, false}, CS6 | PARENB | CSTOPB},          // one and a half stop bits: two on Linux
        {{9600, 5, 3, 0, false}, CS5 | PARENB | PARODD | CMSPAR}, // mark
        {{9600, 8, 4, 0, true}, CS8 | PARENB | CMSPAR | CRTSCTS}, // space
        {{9600, 4, 0, 0, false}, CS5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(link::FramingFlags(c.framing), c.flags | CREAD | CLOCAL)
            << c.framing.dataBits << " bits, parity " << c.framing.parity;
}

// A pseudo-terminal keeps speed, parity kind, stop bits and flow control (it forces 8 bits
// without parity), which shows that the settings reach the line at open.
TEST_F(SerialLink, FramingReachesTheLine)
{
    const SerialFraming cases[] = {
        {9600, 8, 0, 0, false}, {1200, 7, 1, 2, true}, {128000, 5, 3, 0, false}, {57600, 8, 4, 1, true}};
    for (const SerialFraming& framing : cases) {
        SCOPED_TRACE(testing::Message() << "baud " << framing.baud << " parity " << framing.parity);
        ClosePorts();
        test::Reconfigure([&](PortConfig& c) { c.framing = framing; });
        ASSERT_TRUE(SendData("x"));
        EXPECT_EQ(test::ReadSome(pty.master, 1), "x");
        const termios t = LineSettings();
        constexpr tcflag_t kKept = PARODD | CMSPAR | CSTOPB | CRTSCTS;
        EXPECT_EQ(t.c_cflag & kKept, link::FramingFlags(framing) & kKept);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK | ICRNL), 0u) << "raw line, no software flow";
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(LineSpeed(), framing.baud);
    }
}

TEST_F(SerialLink, BlocksArriveWholeAndReportsReplaceEachOther)
{
    std::string block(200000, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i % 251);
    ASSERT_TRUE(OpenPort()); // the master reads only while the line is open
    // The reader returns as soon as the block is in; the long limit only covers a starved thread.
    auto reader = std::async(std::launch::async, [&] { return test::ReadSome(pty.master, block.size(), 60s); });
    ASSERT_TRUE(SendData(block));
    EXPECT_TRUE(reader.get() == block);
    EXPECT_EQ(StatusText(), pty.slavePath + kSentTail + " current sended:200000 bytes,total sended:200000 bytes ");

    ASSERT_TRUE(SendData("\x1b@"));
    EXPECT_EQ(test::ReadSome(pty.master, 2), "\x1b@");
    EXPECT_EQ(StatusText(), pty.slavePath + kSentTail + " current sended:2 bytes,total sended:200002 bytes ");
}

TEST_F(SerialLink, ReadReplyWaitsTwentyMillisecondsPerByte)
{
    std::uint8_t reply[10] = {};
    EXPECT_EQ(ReadReply(reply, sizeof reply).status, LinkStatus::NotOpen) << "port closed";

    ASSERT_TRUE(SendData("\x10\x04\x01"));
    const auto start = Clock::now();
    const LinkResult nothing = ReadReply(reply, sizeof reply);
    EXPECT_TRUE(nothing) << "nothing yet is no failure";
    EXPECT_EQ(nothing.count, 0u);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 215ms);
    EXPECT_LT(took, 1500ms);

    ASSERT_EQ(::write(pty.master, "\x12\x34", 2), 2);
    EXPECT_EQ(ReadReply(reply, 2).count, 2u);
    EXPECT_EQ(reply[0], 0x12);
    EXPECT_EQ(reply[1], 0x34);
    EXPECT_TRUE(Link().IsOpen(PortKind::COM));
}

// The printer goes away: the failed write closes the port; the next send opens again and says
// the port is gone.
TEST_F(SerialLink, VanishedLineReportsFailureAndClosesThePort)
{
    ASSERT_TRUE(SendData("a"));
    pty.closeMaster();
    EXPECT_FALSE(SendData("b"));
    EXPECT_EQ(StatusText(), pty.slavePath + " send data failed!");
    EXPECT_FALSE(Link().IsOpen(PortKind::COM));
    EXPECT_EQ(SentTotal(), 1);

    EXPECT_FALSE(SendData("c"));
    EXPECT_EQ(StatusText(), pty.slavePath + " is invalid,Please re-select the serial port!");
    std::uint8_t reply[4];
    EXPECT_FALSE(ReadReply(reply, sizeof reply));
}

// A line that takes nothing (the printer holds it) fails after a bounded time instead of hanging.
TEST_F(SerialLink, StalledWriteFailsInsteadOfHanging)
{
    test::Reconfigure([](PortConfig& c) { c.framing.baud = 115200; });
    const std::string block(1 << 20, 'x'); // far more than the terminal buffers
    const auto start = Clock::now();
    EXPECT_FALSE(SendData(block));
    // Generous: only a write that hangs must fail this, not a loaded machine.
    EXPECT_LT(Clock::now() - start, 30s);
    EXPECT_EQ(StatusText(), pty.slavePath + " send data failed!");
    EXPECT_FALSE(Link().IsOpen(PortKind::COM));
}

TEST_F(SerialLink, SecondOpenerOfAnOpenPortFails)
{
    ASSERT_TRUE(SendData("a"));
    EXPECT_FALSE(link::OpenSerial(pty.slavePath, SerialFraming{}).valid());
    ClosePorts();
    EXPECT_TRUE(link::OpenSerial(pty.slavePath, SerialFraming{}).valid());
}

// Another program holds the line: the open fails as busy, and the report says who holds it.
TEST_F(SerialLink, LineHeldElsewhereIsReportedBusy)
{
    const link::SerialLine other = link::OpenSerial(pty.slavePath, SerialFraming{});
    ASSERT_TRUE(other.valid());
    const LinkResult sent = SendData("a");
    EXPECT_EQ(sent.status, LinkStatus::Busy);
    EXPECT_EQ(StatusText(),
              pty.slavePath + " is invalid,Please re-select the serial port! (the port is held by another program)");
}

// The lock on the line is advisory; the terminal's exclusive mode also keeps out programs that
// never ask for it (a terminal program of an ordinary user), until the line is closed.
TEST_F(SerialLink, OpenLineIsExclusiveForTerminalProgramsToo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to open the line as another user";
    ASSERT_EQ(::chmod(pty.slavePath.c_str(), 0666), 0);
    const auto openAsNobody = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const int fd = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            ::_exit(fd >= 0 ? 0 : errno == EBUSY ? 1 : 3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(openAsNobody(), 0) << "anyone may open the line while the tool does not hold it";
    ASSERT_TRUE(SendData("a"));
    EXPECT_EQ(openAsNobody(), 1) << "busy while the tool holds it";
    ClosePorts();
    EXPECT_EQ(openAsNobody(), 0) << "free again once the tool let go";
}

TEST_F(SerialLink, PortRowChangesApplyToTheOpenLine)
{
    ASSERT_TRUE(SendData("a"));
    Link().ChooseBaudRate(BaudRateForEntry(8));
    EXPECT_EQ(StatusText(), "BaudRate=128000");
    EXPECT_EQ(LineSpeed(), 128000);
    EXPECT_EQ(LineSettings().c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << "other settings kept";

    for (const auto& [entry, software] : {std::pair{FlowEntry::XonXoff, true}, std::pair{FlowEntry::None, false},
                                          std::pair{FlowEntry::RtsXonXoff, true}, std::pair{FlowEntry::Rts, false}}) {
        Link().ChooseFlowControl(entry);
        const termios t = LineSettings();
        EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), software) << static_cast<int>(entry);
        EXPECT_EQ(t.c_cc[VSTART], 0x11);
        EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    }
    Link().ChooseFlowControl(FlowEntry::XonXoff);
    Link().ChooseSerialPort("COM2");
    EXPECT_EQ(StatusText(), "Serial Port: COM2");
    EXPECT_FALSE(Link().IsOpen(PortKind::COM));

    // A fresh open always starts without software flow.
    Link().ChooseSerialPort(pty.slavePath);
    ASSERT_TRUE(SendData("b"));
    EXPECT_EQ(LineSettings().c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(LineSpeed(), 128000) << "the chosen speed is used at the next open";
}

TEST(SerialSpeedEntries, UnexpectedPositionsGive128000)
{
    const std::pair<int, int> entries[] = {{0, 1200},   {3, 9600},    {7, 115200}, {8, 128000},
                                           {9, 128000}, {-1, 128000}, {42, 128000}};
    for (const auto& [entry, baud] : entries)
        EXPECT_EQ(BaudRateForEntry(entry), baud) << entry;
}

TEST(PortNames, ResolveBelowTheDeviceRoot)
{
    const test::ScopedEnv root("QUORLIN_DEV_ROOT", "/devroot");
    struct Case {
        const char* name;
        const char* prefix;
        const char* node;
        const char* path;
    };
    const Case cases[] = {
        {"COM1", "COM", "ttyS", "/devroot/ttyS0"},     {"COM10", "COM", "ttyS", "/devroot/ttyS9"},
        {"COM255", "COM", "ttyS", "/devroot/ttyS254"}, {"ttyUSB0", "COM", "ttyS", "/devroot/ttyUSB0"},
        {"/dev/pts/7", "COM", "ttyS", "/dev/pts/7"},   {"COM0", "COM", "ttyS", "/devroot/COM0"},
        {"COMx", "COM", "ttyS", "/devroot/COMx"},      {"LPT1", "LPT", "lp", "/devroot/lp0"},
        {"LPT3", "LPT", "lp", "/devroot/lp2"},         {"../etc/passwd", "LPT", "lp", "/devroot/passwd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(link::ResolvePortName(c.name, c.prefix, c.node), c.path) << c.name;
}

// COMn names a node under the device root; the report shows the name as chosen.
TEST_F(SerialLink, WindowsStyleNamesOpenTheMatchingNode)
{
    const test::ScopedEnv root("QUORLIN_DEV_ROOT", dir.path().string());
    std::filesystem::create_symlink(pty.slavePath, dir / "ttyS2");
    Link().ChooseSerialPort("COM3");
    ASSERT_TRUE(SendData("ok"));
    EXPECT_EQ(test::ReadSome(pty.master, 2), "ok");
    EXPECT_EQ(StatusText(), "COM3" + kSentTail + " current sended:2 bytes,total sended:2 bytes ");

    Link().ChooseSerialPort("COM4");
    EXPECT_FALSE(SendData("x"));
    EXPECT_EQ(StatusText(), "COM4 is invalid,Please re-select the serial port!");
}

// Each piece of a report is translated on its own; the port name is not, and the count suffix
// is translated whole and then filled in.
TEST_F(SerialLink, ReportsSpeakTheInterfaceLanguage)
{
    ASSERT_EQ(Translate_Load(std::filesystem::path(QUORLIN_PLUGIN_BUILD_DIR) / kLanguageLibrary), 0);
    ASSERT_EQ(Translate_SetLang(kTranslateAppKey, "zh_CN"), 0);
    const bool sent = SendData("abc").ok();
    const std::string report = StatusText();
    Link().ChooseSerialPort("COM9");
    const std::string chosen = StatusText();
    Translate_Unload();

    ASSERT_TRUE(sent);
    EXPECT_EQ(report,
              pty.slavePath + " 已发送数据，如果打印机没有反应，请检查连接！ 本次发送：3 字节，累计发送：3 字节 ");
    EXPECT_EQ(chosen, "串口: COM9");
}

} // namespace
} // namespace quorlin
