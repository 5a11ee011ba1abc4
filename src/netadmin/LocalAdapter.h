#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct nl_sock;
struct rtnl_addr;

// The computer's own network adapter, for reaching a printer in another subnet: a temporary
// secondary address in the printer's subnet is added over rtnetlink and removed again. The
// adapter's own addresses, routes and gateway are never changed. Everything works in the network
// namespace of the calling thread.
namespace quorlin::netadmin {

struct Adapter {
    int index = 0;
    std::string name;
    std::uint32_t address = 0; // host order
    int prefixLength = 0;
};

// The interface that carries `address` (the first one in the system's order when several do);
// nullopt when none does or the addresses cannot be read.
std::optional<Adapter> FindAdapter(std::uint32_t address);

// A secondary address on an adapter for as long as the object lives: added when it is made and,
// if this object added it, removed when it goes, whatever happened in between. An address that
// was there already stays.
class TemporaryAddress {
public:
    enum class State {
        Added,
        AlreadyPresent,
        NoPrivilege, // the process lacks CAP_NET_ADMIN
        Failed,
    };

    TemporaryAddress(const Adapter& adapter, std::uint32_t address, int prefixLength);
    ~TemporaryAddress();
    TemporaryAddress(const TemporaryAddress&) = delete;
    TemporaryAddress& operator=(const TemporaryAddress&) = delete;

    State state() const { return m_state; }
    // The system's reason when the address could not be added.
    const std::string& error() const { return m_error; }

    struct SocketFree {
        void operator()(nl_sock* s) const;
    };
    struct AddressFree {
        void operator()(rtnl_addr* a) const;
    };

private:
    // The netlink socket stays open so that the removal reaches the namespace of the addition.
    std::unique_ptr<nl_sock, SocketFree> m_socket;
    std::unique_ptr<rtnl_addr, AddressFree> m_address;
    State m_state = State::Failed;
    std::string m_error;
};

} // namespace quorlin::netadmin
