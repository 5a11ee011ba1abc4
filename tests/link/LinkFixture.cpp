#include "LinkFixture.h"

#include "support/RawPty.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace quorlin::test {

void LinkTest::SetUp()
{
    StartSockets();
    ClosePorts();
    Link().CloseUsbReader();
    Link().ClearStop();
    Link().Configure(PortConfig{});
    ResetSentTotal();
    SetStatusText("");
    SetStatusSink([this](const std::string& line) { shown.push_back(line); });
}

void LinkTest::TearDown()
{
    ClosePorts();
    Link().CloseUsbReader();
    SetStatusSink(nullptr);
}

void Reconfigure(const std::function<void(PortConfig&)>& change)
{
    PortConfig config = Link().Config();
    change(config);
    Link().Configure(config);
}

Listener::Listener(const char* address, std::uint16_t port)
{
    m_target = Ipv4Target{*ParseIpv4(address), port};
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(m_target.address);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_fd, 8) != 0)
        throw std::runtime_error(std::string("cannot listen on ") + address);
}

Listener::~Listener()
{
    stop();
}

int Listener::accept(std::chrono::milliseconds wait)
{
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) != 1)
        return -1;
    return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

void Listener::stop()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string ReadSome(int fd, std::size_t count, std::chrono::milliseconds wait)
{
    std::string got;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (got.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1)
            break;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

void ResetConnection(int fd)
{
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

Pty::Pty()
{
    master = OpenRawPty(slavePath); // in the body: slavePath is constructed after master
}

Pty::~Pty()
{
    closeMaster();
}

void Pty::closeMaster()
{
    if (master >= 0)
        ::close(master);
    master = -1;
}

} // namespace quorlin::test
