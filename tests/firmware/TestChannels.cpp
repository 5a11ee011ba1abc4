#include "TestChannels.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quorlin::firmware::test {

namespace {

using namespace std::chrono_literals;

// A write that makes no progress for this long has failed (the far end stopped reading).
constexpr int kStallMs = 3000;

bool WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, kStallMs) <= 0 || (p.revents & (POLLERR | POLLHUP)))
            return false;
    }
    return true;
}

class FdSource : public ReplySource {
public:
    explicit FdSource(link::UniqueFd fd) : m_fd(std::move(fd)) {}
    long Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override
    {
        return ReadFd(m_fd.get(), buffer, timeout);
    }

private:
    link::UniqueFd m_fd;
};

} // namespace

long ReadFd(int fd, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
{
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    if (ready == 0)
        return 0;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    return n > 0 ? n : -1;
}

bool DeviceChannel::Send(std::span<const std::uint8_t> bytes)
{
    Record(bytes);
    if (!m_fd.valid())
        m_fd.reset(::open(m_path.c_str(), m_accessMode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    return m_fd.valid() && WriteAll(m_fd.get(), bytes);
}

long DeviceChannel::Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
{
    return m_fd.valid() ? ReadFd(m_fd.get(), buffer, timeout) : -1;
}

std::unique_ptr<ReplySource> DeviceChannel::OpenUsbReader()
{
    ++readerOpens;
    link::UniqueFd fd(::open(m_path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return nullptr;
    return std::make_unique<FdSource>(std::move(fd));
}

void DeviceChannel::Close()
{
    ++closes;
    m_fd.reset();
}

bool NetChannel::Send(std::span<const std::uint8_t> bytes)
{
    Record(bytes);
    if (!m_connection.IsOpen() && m_connection.Connect(m_target, 2s) != kConnectOk)
        return false;
    return m_connection.SendBytes(bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
}

long NetChannel::Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
{
    return m_connection.IsOpen() ? ReadFd(m_connection.Handle(), buffer, timeout) : -1;
}

void NetChannel::Close()
{
    ++closes;
    m_connection.Close();
}

} // namespace quorlin::firmware::test
