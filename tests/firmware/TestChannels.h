// Ways to the virtual printer for the transfer tests, as the link will give them to the
// transfer: its TCP port, its serial pseudo-terminal, its parallel FIFO and its USB device node.
// Each records what it was asked to do.
#pragma once

#include "firmware/FirmwareChannel.h"
#include "link/TcpConnection.h"
#include "link/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace quorlin::firmware::test {

struct Sent {
    const std::uint8_t* data; // where the block was when it was sent (never read afterwards)
    std::size_t size;
};

class RecordingChannel : public FirmwareChannel {
public:
    std::vector<Sent> sent;
    int closes = 0;
    int readerOpens = 0;

protected:
    void Record(std::span<const std::uint8_t> bytes) { sent.push_back({bytes.data(), bytes.size()}); }
};

// A device node: opened on the first send, read from (COM) or not (LPT); for USB the same node
// opened a second time gives the reply source.
class DeviceChannel : public RecordingChannel {
public:
    DeviceChannel(std::filesystem::path path, int accessMode) : m_path(std::move(path)), m_accessMode(accessMode) {}

    bool Send(std::span<const std::uint8_t> bytes) override;
    long Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
    std::unique_ptr<ReplySource> OpenUsbReader() override;
    void Close() override;

private:
    std::filesystem::path m_path;
    int m_accessMode;
    link::UniqueFd m_fd;
};

class NetChannel : public RecordingChannel {
public:
    explicit NetChannel(Ipv4Target target) : m_target(target) {}

    bool Send(std::span<const std::uint8_t> bytes) override;
    long Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
    std::unique_ptr<ReplySource> OpenUsbReader() override { return nullptr; }
    void Close() override;

private:
    Ipv4Target m_target;
    TcpConnection m_connection;
};

// Waits at most `timeout` for `fd` to become readable, then reads: the count, 0 when nothing
// came, -1 when the descriptor failed or its far end went away.
long ReadFd(int fd, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout);

} // namespace quorlin::firmware::test
