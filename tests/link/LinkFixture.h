#pragma once

#include "link/PrinterLink.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorlin::test {

// Puts the process-wide link back to its start-up state around each test, with its own
// settings folder and a status sink that records what reached the status area.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempDir dir;
    ScopedEnv config{"QUORLIN_CONFIG_DIR", dir.path().string()};
    std::vector<std::string> shown; // lines handed to the status sink
};

// Changes part of the link's configuration.
void Reconfigure(const std::function<void(PortConfig&)>& change);

// A TCP listener on a loopback address of the test's own.
class Listener {
public:
    explicit Listener(const char* address, std::uint16_t port = kPrinterPort);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    Ipv4Target target() const { return m_target; }
    // Accepts one connection (waits at most `wait`); -1 when none came.
    int accept(std::chrono::milliseconds wait = std::chrono::milliseconds(2000));
    void stop();

private:
    int m_fd = -1;
    Ipv4Target m_target;
};

// Reads from `fd` until `count` bytes came or `wait` passed.
std::string ReadSome(int fd, std::size_t count, std::chrono::milliseconds wait = std::chrono::milliseconds(2000));
// Closes a connection with a reset instead of an orderly shutdown.
void ResetConnection(int fd);

// A pseudo-terminal pair: the slave's path serves as a serial or parallel port.
struct Pty {
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    void closeMaster();
    int master = -1;
    std::string slavePath;
};

} // namespace quorlin::test
