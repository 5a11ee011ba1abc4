// A network send counts as done only when the printer has the bytes: against a virtual printer
// in a process of its own that resets connections, stops reading, dies or refuses, the link's
// result, report and byte total agree with what the printer logged.
#include "link/PrinterLink.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorlin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSendFailed = "Network send data failed";
const std::string kConnectFailed =
    "Network connection failed! If to confirm the current printer IP is correct, the cable interface connected, and "
    "restart the printer after the connection fails, you can try to increase timeout";

// quorlin-vprinter as a child process with its raw bytes logged to a folder and control commands
// on a Unix socket.
class PrinterProcess {
public:
    PrinterProcess(const std::string& address, const fs::path& dir) : m_out(dir / "out"), m_control(dir / "control")
    {
        fs::create_directories(m_out);
        int ready[2];
        EXPECT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(ready[1], 1);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            ::execl(QUORLIN_VPRINTER_PROGRAM, QUORLIN_VPRINTER_PROGRAM, "--headless", "--address", address.c_str(),
                    "--config-port", "off", "--out", m_out.c_str(), "--control", m_control.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(ready[1]);
        // Waits for its "ready" line.
        std::string lines;
        char buffer[256];
        for (ssize_t n; lines.find("ready") == std::string::npos && (n = ::read(ready[0], buffer, sizeof buffer)) > 0;)
            lines.append(buffer, static_cast<std::size_t>(n));
        ::close(ready[0]);
        EXPECT_NE(lines.find("ready"), std::string::npos) << lines;
    }
    ~PrinterProcess() { Kill(); }
    PrinterProcess(const PrinterProcess&) = delete;
    PrinterProcess& operator=(const PrinterProcess&) = delete;

    std::string Control(const std::string& line) const
    {
        const std::string command = "printf '%s\\n' '" + line + "' | socat - UNIX-CONNECT:" + m_control.string();
        std::string answer;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe))
                answer += buffer;
            ::pclose(pipe);
        }
        return answer;
    }
    void Signal(int signal) const { ::kill(m_pid, signal); }
    void Kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Bytes the printer read on its raw port, over all connections.
    std::uintmax_t Logged() const
    {
        std::error_code ec;
        const auto size = fs::file_size(m_out / "raw-raw.bin", ec);
        return ec ? 0 : size;
    }

private:
    fs::path m_out;
    fs::path m_control;
    pid_t m_pid = -1;
};

class Delivery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClosePorts();
        ResetSentTotal();
        SetStatusText("");
    }
    // Each test has an address of its own: tests run side by side.
    void UseAddress(const std::string& address)
    {
        PortConfig config;
        config.printerAddress = *ParseIpv4(address);
        Link().Configure(config);
        m_address = address;
    }
    const std::string& Address() const { return m_address; }
    void TearDown() override { ClosePorts(); }

    test::TempDir dir;
    test::ScopedEnv configDir{"QUORLIN_CONFIG_DIR", dir.path().string()};

private:
    std::string m_address;
};

// Bytes the printer takes without drawing anything, so that only the transfer is measured.
std::string Block(std::size_t size)
{
    return std::string(size, '\0');
}

// The printer resets the connection once part of the block has arrived: the send fails and says
// so, the one resend goes through whole, and only that whole block counts.
TEST_F(Delivery, ResetMidBlockIsAFailedSend)
{
    const std::string receipt = "Receipt 0042 total 12.50 and some more text\n"; // printed: a short one
    const std::string megabyte = Block(1 << 20);
    struct Case {
        std::string block;
        long resetAt;
    };
    UseAddress("127.0.37.1");
    for (const Case& c : {Case{receipt, 10}, Case{megabyte, 1000}, Case{megabyte, 500000}}) {
        SCOPED_TRACE(testing::Message() << c.block.size() << " bytes, reset at " << c.resetAt);
        ClosePorts();
        ResetSentTotal();
        const test::TempDir printerDir;
        PrinterProcess printer(Address(), printerDir.path());
        ASSERT_EQ(printer.Control("fault reset " + std::to_string(c.resetAt)), "ok\n");
        const LinkResult sent = SendData(c.block);
        EXPECT_FALSE(sent);
        EXPECT_EQ(sent.status, LinkStatus::Gone) << DescribeResult(sent);
        EXPECT_EQ(StatusText(), kSendFailed);
        // What the printer acknowledged it may still have to read from its receive buffer.
        const std::uintmax_t expected = static_cast<std::uintmax_t>(c.resetAt) + c.block.size();
        for (int i = 0; i < 200 && printer.Logged() < expected; ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(printer.Logged(), expected);
        EXPECT_EQ(SentTotal(), static_cast<std::int64_t>(c.block.size())) << "the resend arrived whole";
    }
}

// A printer that stops reading and then dies: nothing it did not read is reported as sent.
TEST_F(Delivery, StoppedThenKilledPrinterGetsNothingCounted)
{
    UseAddress("127.0.37.2");
    PrinterProcess printer(Address(), dir.path());
    ASSERT_TRUE(SendData("hello\n"));
    EXPECT_EQ(SentTotal(), 6);
    printer.Signal(SIGSTOP);
    std::thread killer([&] {
        std::this_thread::sleep_for(1500ms);
        printer.Kill();
    });
    const LinkResult sent = SendData(Block(4 << 20));
    killer.join();
    EXPECT_FALSE(sent);
    EXPECT_EQ(StatusText(), kConnectFailed + " (" + Address() + ":9100: Connection refused)")
        << "the reconnection failed too";
    EXPECT_EQ(SentTotal(), 6);
    EXPECT_EQ(printer.Logged(), 6u);
}

TEST_F(Delivery, RefusedConnectionSendsNothing)
{
    UseAddress("127.0.37.3");
    PrinterProcess printer(Address(), dir.path());
    ASSERT_EQ(printer.Control("fault refuse on"), "ok\n");
    const LinkResult sent = SendData("x");
    EXPECT_EQ(sent.status, LinkStatus::Refused);
    EXPECT_EQ(StatusText(), kConnectFailed + " (" + Address() + ":9100: Connection refused)");
    EXPECT_EQ(SentTotal(), 0);
    EXPECT_EQ(printer.Logged(), 0u);
}

} // namespace
} // namespace quorlin
