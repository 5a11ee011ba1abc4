#include "LinkFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace quorlin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ParallelLink : public test::LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        test::Reconfigure([](PortConfig& c) { c.kind = PortKind::LPT; });
    }
    void UsePort(const std::string& name)
    {
        test::Reconfigure([&](PortConfig& c) { c.parallelName = name; });
    }
};

TEST_F(ParallelLink, SendsToTheDeviceAndReadsNothing)
{
    const auto fifo = dir / "lp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int printer = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    UsePort(fifo.string());

    ASSERT_TRUE(SendData("\x1b@abc"));
    EXPECT_EQ(test::ReadSome(printer, 5), "\x1b@abc");
    EXPECT_EQ(StatusText(), fifo.string() + " send data successfully! current sended:5 bytes,total sended:5 bytes ");

    const std::string before = StatusText();
    EXPECT_TRUE(OpenPort()) << "already open";
    EXPECT_EQ(StatusText(), before);

    std::uint8_t reply[16];
    const auto start = Clock::now();
    const LinkResult read = ReadReply(reply, sizeof reply);
    EXPECT_FALSE(read) << "a parallel port carries no replies";
    EXPECT_EQ(read.count, 0u);
    EXPECT_LT(Clock::now() - start, 200ms);
    ::close(printer);
}

// A failed write leaves the port open, and the next send tries the same handle again.
TEST_F(ParallelLink, FailedWriteKeepsThePortOpen)
{
    test::Pty pty;
    UsePort(pty.slavePath);
    ASSERT_TRUE(SendData("a"));
    pty.closeMaster();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(SendData("b"));
        EXPECT_EQ(StatusText(), pty.slavePath + " send data failed!,please detect connection!");
        EXPECT_TRUE(Link().IsOpen(PortKind::LPT));
    }
    EXPECT_EQ(SentTotal(), 1);
}

TEST_F(ParallelLink, ChoosingAPortOpensItAtOnce)
{
    test::Pty pty;
    const test::ScopedEnv root("QUORLIN_DEV_ROOT", dir.path().string());
    std::filesystem::create_symlink(pty.slavePath, dir / "lp1");

    EXPECT_TRUE(Link().ChooseParallelPort("LPT2"));
    EXPECT_EQ(StatusText(), "Open LPT2 Successfully!");
    EXPECT_TRUE(Link().IsOpen(PortKind::LPT));
    ASSERT_TRUE(SendData("x"));
    EXPECT_EQ(test::ReadSome(pty.master, 1), "x");

    EXPECT_FALSE(Link().ChooseParallelPort("LPT3"));
    EXPECT_EQ(StatusText(), "LPT3 is invalid,Please re-select the parallel port!");
    EXPECT_FALSE(Link().IsOpen(PortKind::LPT));
}

// Every port kind with no device behind it fails with its report, and nothing crashes.
TEST_F(ParallelLink, MissingDevicesOfEveryKind)
{
    const test::ScopedEnv dev("QUORLIN_DEV_ROOT", (dir / "dev").string());
    const test::ScopedEnv sys("QUORLIN_SYSFS_ROOT", (dir / "sys").string());
    const std::pair<PortKind, std::string> cases[] = {
        {PortKind::LPT, "LPT1 is invalid,Please re-select the parallel port!"},
        {PortKind::COM, "COM1 is invalid,Please re-select the serial port!"},
        {PortKind::USB, "USB：Failed to open and re-plug the USB or power-on!"},
    };
    for (const auto& [kind, report] : cases) {
        Link().SelectPortKind(kind);
        EXPECT_FALSE(OpenPort());
        EXPECT_EQ(SendData("x").status, LinkStatus::Failed) << "no such device";
        EXPECT_EQ(StatusText(), report);
        std::uint8_t reply[4];
        EXPECT_FALSE(ReadReply(reply, sizeof reply));
        CloseCurrentPort();
    }
    EXPECT_EQ(SentTotal(), 0);
}

} // namespace
} // namespace quorlin
