// Network printers for the printer application's device list, found by the tool's own search.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quorlin::printerapp {

struct NetworkDevice {
    std::string info; // "Network printer 02-51-00-00-00-30 (10.19.1.11)"
    std::string uri;  // "socket://10.19.1.11", with ":PORT" when the printer reports another port
};

// Broadcasts the search out of every interface and lists the printers that answer within
// `listen`, in MAC order. Problems of the search (no interface, port 9000 taken) go to `problem`.
std::vector<NetworkDevice> SearchNetworkPrinters(std::chrono::milliseconds listen,
                                                 const std::function<void(const std::string&)>& problem);

} // namespace quorlin::printerapp
