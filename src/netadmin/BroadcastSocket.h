#pragma once

#include "link/UniqueFd.h"
#include "netadmin/StopSignal.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// UDP limited broadcast (255.255.255.255) for the network search. Linux sends a limited
// broadcast only out of the interface its route lookup picks, and not at all without a route,
// so each datagram goes out of every suitable interface in turn (IP_PKTINFO names the interface
// and its address as the source).
namespace quorlin::netadmin {

struct BroadcastInterface {
    unsigned index = 0;
    std::string name;
    std::uint32_t address = 0; // host order; the interface's first IPv4 address
};

// The IPv4 interfaces that are up and can broadcast (loopback and point-to-point links cannot),
// one entry per interface, in the system's order.
std::vector<BroadcastInterface> BroadcastInterfaces();

// One UDP socket with broadcast allowed. Used by one thread at a time; Receive can be stopped
// from any thread through its StopSignal.
class BroadcastSocket {
public:
    // Throws std::system_error when no socket can be made.
    BroadcastSocket();

    // Binds to `port` on every local address: 0, or the errno of the failure (EADDRINUSE while
    // another socket holds the port). An unbound socket still sends, from a port the system picks.
    int Bind(std::uint16_t port);

    struct Sent {
        BroadcastInterface via;
        long result = -1; // the send's result: bytes sent, or -1
        int error = 0;    // errno when result is -1
    };
    // Sends `datagram` to 255.255.255.255:`port` out of each interface of BroadcastInterfaces().
    std::vector<Sent> SendToEveryInterface(std::span<const std::uint8_t> datagram, std::uint16_t port);

    static constexpr long kStopped = -2;
    // Receives one datagram of at most buffer.size() bytes (a longer one is cut). Returns its
    // length, kStopped when `stop` came first, or -1 with errno in `error`.
    long Receive(std::span<std::uint8_t> buffer, const StopSignal& stop, int& error);

private:
    link::UniqueFd m_socket;
};

} // namespace quorlin::netadmin
