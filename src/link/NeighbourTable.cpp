// Neighbour (ARP) table flush over rtnetlink, through libnl-route.
#include "link/TcpConnection.h"

#include <netlink/route/neighbour.h>
#include <netlink/socket.h>

#include <arpa/inet.h>
#include <cstring>
#include <linux/neighbour.h>
#include <memory>
#include <sys/socket.h>

namespace quorlin {
namespace {

struct SocketFree {
    void operator()(nl_sock* s) const { nl_socket_free(s); }
};
struct CacheFree {
    void operator()(nl_cache* c) const { nl_cache_free(c); }
};

bool IsEntryOf(rtnl_neigh* neighbour, std::uint32_t networkOrder)
{
    nl_addr* dst = rtnl_neigh_get_dst(neighbour);
    return rtnl_neigh_get_family(neighbour) == AF_INET && dst && nl_addr_get_len(dst) == sizeof networkOrder &&
           std::memcmp(nl_addr_get_binary_addr(dst), &networkOrder, sizeof networkOrder) == 0 &&
           (rtnl_neigh_get_state(neighbour) & NUD_PERMANENT) == 0;
}

} // namespace

void FlushNeighbourEntries(std::uint32_t address)
{
    std::unique_ptr<nl_sock, SocketFree> sock(nl_socket_alloc());
    if (!sock || nl_connect(sock.get(), NETLINK_ROUTE) != 0)
        return;
    nl_cache* raw = nullptr;
    if (rtnl_neigh_alloc_cache(sock.get(), &raw) != 0)
        return;
    std::unique_ptr<nl_cache, CacheFree> cache(raw);
    const std::uint32_t networkOrder = htonl(address);
    for (nl_object* o = nl_cache_get_first(cache.get()); o; o = nl_cache_get_next(o)) {
        auto* neighbour = reinterpret_cast<rtnl_neigh*>(o);
        if (IsEntryOf(neighbour, networkOrder))
            rtnl_neigh_delete(sock.get(), neighbour, 0); // refused without privilege: nothing to do
    }
}

} // namespace quorlin
