#pragma once

#include "link/TcpConnection.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The main window's network commands: the printer's address and ID, DHCP on and off, the
// connection test and the computer's own address. Addresses are in host order.
namespace quorlin::netadmin {

// The printer's configuration and status port.
inline constexpr std::uint16_t kConfigPort = 4000;

// Vendor blocks. Those sent to the configuration port 4000 over the network:
std::string SetAddressCommand(std::uint32_t address); // 1F 1B 1F 22 a b c d
std::string SetIdCommand(std::uint32_t id);           // 1F 1B 1F 33 a b c d 00
// and those sent through the selected port of a printer attached otherwise:
std::string SetAddressPortCommand(std::uint32_t address); // 1F 1B 1F 91 00 49 50 a b c d
std::string SetIdPortCommand(std::uint32_t id);           // 1F 1B 1F 91 00 49 44 00 77 a b c d 00
// DHCP on or off, with the printer's fallback addresses 192.168.123.100/24, gateway .1.
std::string DhcpCommand(bool on);

// The computer's own address as Refresh shows it: the first IPv4 address the host name resolves
// to that is not a loopback address, else the address of the first up, broadcast-capable
// interface; nullopt when there is neither.
std::optional<std::uint32_t> ComputerAddress();

// Closes `printer` and connects it again to `address` port 9100 (Connect test); it stays open
// for the next send on success. The report is "Connection successful" or "Connection fails".
bool ConnectTest(TcpConnection& printer, std::uint32_t address, std::chrono::milliseconds timeout);
std::string ConnectTestReport(bool connected);

enum class NetResult {
    Sent,
    NotConnected,
    SendFailed,
    AdapterUnreadable, // the computer's address is on no adapter (Set address only)
};

// Set ID over the network: connects `connection` to `printer` port 4000, sends the 9-byte block
// once and closes it again.
NetResult SetIdOverNet(TcpConnection& connection, std::uint32_t printer, std::uint32_t id,
                       std::chrono::milliseconds timeout);
std::string SetIdReport(NetResult result);

struct SetAddressRequest {
    std::uint32_t computer = 0; // this computer's address (the local address field)
    std::uint32_t printer = 0;  // the printer's present address
    std::uint32_t newAddress = 0;
    std::chrono::milliseconds timeout{1000};
    // Pauses around the command while the temporary address is in place: after adding it, and
    // before removing it so that the printer has the block before its sender's address goes.
    std::chrono::milliseconds settle{5000};
    std::chrono::milliseconds linger{3000};
};

// Set address over the network: when the computer is not in the printer's subnet (first three
// octets), its adapter gets the temporary address p1.p2.p3.253/24 for the command; then
// `connection` connects to the printer's port 4000 and sends the 8-byte block once. `note`
// receives status lines on the way (a temporary address that could not be added); the command
// goes on without it. The temporary address is removed again in every outcome.
NetResult SetAddressOverNet(TcpConnection& connection, const SetAddressRequest& request,
                            const std::function<void(const std::string& text)>& note);
std::string SetAddressReport(NetResult result);

} // namespace quorlin::netadmin
