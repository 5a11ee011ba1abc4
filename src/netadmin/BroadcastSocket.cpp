#include "netadmin/BroadcastSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>

namespace quorlin::netadmin {
namespace {

struct IfaddrsFree {
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};

bool Suitable(const ifaddrs& a)
{
    const unsigned wanted = IFF_UP | IFF_BROADCAST;
    return a.ifa_addr && a.ifa_addr->sa_family == AF_INET && (a.ifa_flags & wanted) == wanted &&
           !(a.ifa_flags & (IFF_LOOPBACK | IFF_POINTOPOINT));
}

} // namespace

std::vector<BroadcastInterface> BroadcastInterfaces()
{
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0)
        return {};
    const std::unique_ptr<ifaddrs, IfaddrsFree> list(raw);
    std::vector<BroadcastInterface> found;
    for (const ifaddrs* a = list.get(); a; a = a->ifa_next) {
        if (!Suitable(*a))
            continue;
        // An address label such as "eth0:1" names the same interface as "eth0".
        std::string name = a->ifa_name;
        name = name.substr(0, name.find(':'));
        const unsigned index = ::if_nametoindex(name.c_str());
        if (index == 0 || std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.index == index; }))
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        found.push_back({index, name, ntohl(in->sin_addr.s_addr)});
    }
    return found;
}

BroadcastSocket::BroadcastSocket() : m_socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
{
    const int one = 1;
    if (!m_socket.valid() || ::setsockopt(m_socket.get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
        throw std::system_error(errno, std::generic_category(), "UDP broadcast socket");
}

int BroadcastSocket::Bind(std::uint16_t port)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    return ::bind(m_socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 ? 0 : errno;
}

std::vector<BroadcastSocket::Sent> BroadcastSocket::SendToEveryInterface(std::span<const std::uint8_t> datagram,
                                                                         std::uint16_t port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    std::vector<Sent> sent;
    for (const auto& via : BroadcastInterfaces()) {
        iovec part{const_cast<std::uint8_t*>(datagram.data()), datagram.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr message{};
        message.msg_name = &to;
        message.msg_namelen = sizeof to;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = static_cast<int>(via.index);
        info.ipi_spec_dst.s_addr = htonl(via.address);
        std::memcpy(CMSG_DATA(header), &info, sizeof info);
        const long result = ::sendmsg(m_socket.get(), &message, MSG_NOSIGNAL);
        sent.push_back({via, result, result < 0 ? errno : 0});
    }
    return sent;
}

long BroadcastSocket::Receive(std::span<std::uint8_t> buffer, const StopSignal& stop, int& error)
{
    for (;;) {
        switch (stop.WaitReadable(m_socket.get())) {
        case StopSignal::Wake::Stopped:
            return kStopped;
        case StopSignal::Wake::Failed:
            error = errno;
            return -1;
        default:
            break;
        }
        const long n = ::recv(m_socket.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno != EAGAIN && errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

} // namespace quorlin::netadmin
