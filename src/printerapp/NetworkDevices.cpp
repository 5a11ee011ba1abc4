#include "printerapp/NetworkDevices.h"

#include "link/TcpConnection.h"
#include "netadmin/AutoIpSearch.h"

#include <thread>

namespace quorlin::printerapp {

std::vector<NetworkDevice> SearchNetworkPrinters(std::chrono::milliseconds listen,
                                                 const std::function<void(const std::string&)>& problem)
{
    netadmin::AutoIpSearch search({.found = {}, .problem = problem});
    search.Start();
    std::this_thread::sleep_for(listen);
    search.Stop();
    std::vector<NetworkDevice> devices;
    for (const netadmin::AutoIpEntry& entry : search.Entries()) {
        const std::string address = FormatIpv4(entry.address);
        std::string uri = "socket://" + address;
        if (entry.port != 0 && entry.port != 9100)
            uri += ":" + std::to_string(entry.port);
        devices.push_back({"Network printer " + netadmin::MacText(entry.mac) + " (" + address + ")", uri});
    }
    return devices;
}

} // namespace quorlin::printerapp
