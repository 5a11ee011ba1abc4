#pragma once

#include "netadmin/AutoIpPacket.h"
#include "netadmin/StopSignal.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The network printer search: one worker that broadcasts "KD0001FIND" on UDP port 9000 out of
// every interface and then listens until it is stopped, keeping the first reply of each MAC.
namespace quorlin::netadmin {

// Called on the worker thread. They must not call Start or Stop of their own search.
struct AutoIpSearchHooks {
    // A printer not heard before in this search, and the position it took in the MAC order.
    std::function<void(const AutoIpEntry& entry, std::size_t position)> found;
    // A problem the user should see (status line and message box), already translated.
    std::function<void(const std::string& text)> problem;
};

class AutoIpSearch {
public:
    explicit AutoIpSearch(AutoIpSearchHooks hooks);
    ~AutoIpSearch();
    AutoIpSearch(const AutoIpSearch&) = delete;
    AutoIpSearch& operator=(const AutoIpSearch&) = delete;

    // Stops a running search, empties the list and starts a fresh search. The worker never ends
    // by itself.
    void Start();
    // Stops the worker and returns once it has ended and released port 9000. Safe when none runs.
    void Stop();
    bool Running() const;

    // The printers heard so far, in MAC order. Any thread.
    std::vector<AutoIpEntry> Entries() const;
    std::optional<AutoIpEntry> Find(const MacAddress& mac) const;

private:
    void PostMsg(const StopSignal& stop);
    void Listen(class BroadcastSocket& socket, const StopSignal& stop);
    void Report(const std::string& text) const;

    AutoIpSearchHooks m_hooks;
    mutable std::mutex m_mutex; // guards m_list
    AutoIpList m_list;
    std::unique_ptr<StopSignal> m_stop;
    std::thread m_worker;
};

// A subnet mask is a row of ones followed by zeros.
bool IsSubnetMask(std::uint32_t mask);

// Why `settings` cannot be sent, in the interface language; empty when they can. A printer
// that keeps a static address must get one, and a mask of ones followed by zeros, or it leaves
// the network: an address or mask of 0.0.0.0, or a mask such as 255.0.255.0, is refused. With
// DHCP on the printer takes its addresses from the network and nothing is refused.
std::string AddressSettingsProblem(const AddressSettings& settings);

// Broadcasts the set request for `target` once out of every interface, from port 9000 when that
// is free (a running search holds it; the datagram then leaves from a port the system picks).
// No reply is awaited. Returns the number of interfaces that took the datagram.
int SendSaveRequest(const AutoIpEntry& target, const AddressSettings& settings);

} // namespace quorlin::netadmin
