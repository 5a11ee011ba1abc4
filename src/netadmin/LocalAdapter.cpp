// The adapter access over rtnetlink, through libnl-route.
#include "netadmin/LocalAdapter.h"

#include <netlink/errno.h>
#include <netlink/route/addr.h>
#include <netlink/socket.h>

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <sys/socket.h>

namespace quorlin::netadmin {
namespace {

struct CacheFree {
    void operator()(nl_cache* c) const { nl_cache_free(c); }
};
struct NlAddrFree {
    void operator()(nl_addr* a) const { nl_addr_put(a); }
};
using NlAddr = std::unique_ptr<nl_addr, NlAddrFree>;

NlAddr BuildAddress(std::uint32_t hostOrder)
{
    const std::uint32_t networkOrder = htonl(hostOrder);
    return NlAddr(nl_addr_build(AF_INET, &networkOrder, sizeof networkOrder));
}

std::optional<std::uint32_t> LocalOf(rtnl_addr* entry)
{
    nl_addr* local = rtnl_addr_get_local(entry);
    if (rtnl_addr_get_family(entry) != AF_INET || !local || nl_addr_get_len(local) != sizeof(std::uint32_t))
        return std::nullopt;
    std::uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, nl_addr_get_binary_addr(local), sizeof networkOrder);
    return ntohl(networkOrder);
}

} // namespace

void TemporaryAddress::SocketFree::operator()(nl_sock* s) const
{
    nl_socket_free(s);
}

void TemporaryAddress::AddressFree::operator()(rtnl_addr* a) const
{
    rtnl_addr_put(a);
}

std::optional<Adapter> FindAdapter(std::uint32_t address)
{
    std::unique_ptr<nl_sock, TemporaryAddress::SocketFree> sock(nl_socket_alloc());
    nl_cache* raw = nullptr;
    if (!sock || nl_connect(sock.get(), NETLINK_ROUTE) != 0 || rtnl_addr_alloc_cache(sock.get(), &raw) != 0)
        return std::nullopt;
    const std::unique_ptr<nl_cache, CacheFree> cache(raw);
    for (nl_object* o = nl_cache_get_first(cache.get()); o; o = nl_cache_get_next(o)) {
        auto* entry = reinterpret_cast<rtnl_addr*>(o);
        if (LocalOf(entry) != address)
            continue;
        Adapter adapter;
        adapter.index = rtnl_addr_get_ifindex(entry);
        adapter.address = address;
        adapter.prefixLength = rtnl_addr_get_prefixlen(entry);
        char name[IF_NAMESIZE] = {};
        if (::if_indextoname(static_cast<unsigned>(adapter.index), name))
            adapter.name = name;
        return adapter;
    }
    return std::nullopt;
}

TemporaryAddress::TemporaryAddress(const Adapter& adapter, std::uint32_t address, int prefixLength)
    : m_socket(nl_socket_alloc()), m_address(rtnl_addr_alloc())
{
    if (!m_socket || !m_address || nl_connect(m_socket.get(), NETLINK_ROUTE) != 0) {
        m_error = "netlink";
        return;
    }
    const NlAddr local = BuildAddress(address);
    const std::uint32_t hostBits = prefixLength >= 32 ? 0 : 0xFFFFFFFFu >> prefixLength;
    const NlAddr broadcast = BuildAddress(address | hostBits);
    rtnl_addr_set_ifindex(m_address.get(), adapter.index);
    rtnl_addr_set_family(m_address.get(), AF_INET);
    rtnl_addr_set_local(m_address.get(), local.get());
    rtnl_addr_set_prefixlen(m_address.get(), prefixLength);
    rtnl_addr_set_broadcast(m_address.get(), broadcast.get());
    // NLM_F_EXCL: an address that is there already is reported, never taken over, so that the
    // removal later cannot take away an address this object did not add.
    const int result = rtnl_addr_add(m_socket.get(), m_address.get(), NLM_F_EXCL);
    if (result == 0)
        m_state = State::Added;
    else if (result == -NLE_EXIST)
        m_state = State::AlreadyPresent;
    else if (result == -NLE_PERM)
        m_state = State::NoPrivilege;
    if (result != 0)
        m_error = nl_geterror(result);
}

TemporaryAddress::~TemporaryAddress()
{
    if (m_state == State::Added)
        rtnl_addr_delete(m_socket.get(), m_address.get(), 0);
}

} // namespace quorlin::netadmin
