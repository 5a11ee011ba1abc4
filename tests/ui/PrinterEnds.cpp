#include "PrinterEnds.h"

#include "support/RawPty.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace quorlin::test {
namespace {

QByteArray ReadFd(int fd, int count, std::chrono::milliseconds wait)
{
    QByteArray data;
    const auto end = std::chrono::steady_clock::now() + wait;
    while (fd >= 0 && (count < 0 || data.size() < count)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<int>(n));
    }
    return data;
}

} // namespace

TcpPrinter::TcpPrinter(const char* address)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(9100);
    ::inet_pton(AF_INET, address, &addr.sin_addr);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 4) != 0)
        throw std::runtime_error("cannot listen on the test printer's address");
}

TcpPrinter::~TcpPrinter()
{
    unplug();
}

QByteArray TcpPrinter::read(int count, std::chrono::milliseconds wait)
{
    if (m_peer < 0 && m_listen >= 0) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) > 0)
            m_peer = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    }
    return ReadFd(m_peer, count, wait);
}

QByteArray TcpPrinter::drain(std::chrono::milliseconds wait)
{
    return read(-1, wait);
}

void TcpPrinter::unplug()
{
    if (m_peer >= 0) {
        const linger reset{1, 0};
        ::setsockopt(m_peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(m_peer);
        m_peer = -1;
    }
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = -1;
}

SilentPrinter::SilentPrinter(const char* address)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(9100);
    ::inet_pton(AF_INET, address, &addr.sin_addr);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 0) != 0)
        throw std::runtime_error("cannot listen on the test printer's address");
    // The queue takes one connection; further attempts get no answer at all.
    for (int& filler : m_fillers) {
        filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    ::usleep(50000);
}

SilentPrinter::~SilentPrinter()
{
    for (int filler : m_fillers)
        ::close(filler);
    ::close(m_listen);
}

PtyPrinter::PtyPrinter()
{
    m_master = OpenRawPty(m_path);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    m_reader = std::thread(&PtyPrinter::readLoop, this);
}

PtyPrinter::~PtyPrinter()
{
    m_stop = true;
    m_reader.join();
    ::close(m_master);
}

void PtyPrinter::readLoop()
{
    while (!m_stop) {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue; // also while no one holds the line open (POLLHUP)
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_received.append(buffer, static_cast<int>(n));
        m_arrived.notify_all();
    }
}

QByteArray PtyPrinter::read(int count, std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait_for(lock, wait, [&] { return count >= 0 && m_received.size() >= count; });
    const int take = count < 0 ? static_cast<int>(m_received.size()) : std::min<int>(count, m_received.size());
    QByteArray out = m_received.left(take);
    m_received.remove(0, take);
    return out;
}

QByteArray PtyPrinter::drain(std::chrono::milliseconds wait)
{
    return read(-1, wait);
}

} // namespace quorlin::test
