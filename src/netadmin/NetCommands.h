#pragma once

#include "link/LinkWorker.h"
#include "link/StopToken.h"
#include "link/TcpConnection.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// to that is not a loopback address and is carried by one of the computer's interfaces, else the
// address of the first up, broadcast-capable interface; nullopt when there is neither.
std::optional<std::uint32_t> ComputerAddress();

// "Connection successful" or "Connection fails", with the printer's address and port and, on a
// failure, the system's reason: "Connection fails (127.0.0.92:9100: Connection refused)".
std::string ConnectTestReport(const LinkResult& result, std::uint32_t address, std::uint16_t port);

enum class NetResult {
    Sent,
    NotConnected,
    SendFailed,
    AdapterUnreadable, // the computer's address is on no adapter (Set address only)
    Stopped,           // the user stopped the command before the block went out
};

// Every command below takes an optional stop request that abandons its connection attempts and
// pauses at once.

// Set ID over the network: connects `connection` to `printer` port 4000, sends the 9-byte block
// once and closes it again.
NetResult SetIdOverNet(TcpConnection& connection, std::uint32_t printer, std::uint32_t id,
                       std::chrono::milliseconds timeout, const StopToken* stop = nullptr);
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
                            const std::function<void(const std::string& text)>& note, const StopToken* stop = nullptr);
std::string SetAddressReport(NetResult result);

// The main window's network commands as link jobs, shared with quorlinctl. Each holds the link's
// session, takes the port kind, printer address and connection time-out from the link's
// configuration and leaves its report in StatusText. With an output file configured, the block
// that would go to the printer is written there instead.

// Connect test: the printer socket is closed and connected afresh to the printer address (port
// 9100), whatever the kind; on success it stays open for the next network send.
Job ConnectTestJob();

struct SetAddressOutcome {
    NetResult result = NetResult::NotConnected;
    std::vector<std::string> notes; // what went wrong on the way (the temporary address)
    std::string reason;             // a failed connection's target and reason (NetFailure)
};
// Set address: over the network the 8-byte block to port 4000 (with the temporary address when
// `computer` is in another subnet; each note is also shown as a passing notice), through the
// selected port the 11-byte block.
Job SetAddressJob(std::uint32_t computer, std::uint32_t newAddress, std::shared_ptr<SetAddressOutcome> outcome);
// Set ID: over the network the 9-byte block to port 4000, through the selected port the 14-byte one.
Job SetIdJob(std::uint32_t id);
// DHCP on or off through the selected port.
Job DhcpJob(bool on);

// The search dialog's test print: "Welcome use Auto Set IP" in the interface language, as bytes
// of `codePage`, and a line feed, over a TCP connection of its own to `address` port 9100. Reports
// "Network Socket create failed!", "Network connection failed!", "Network send data failed" or
// "Network send data successfully".
Job WelcomePrintJob(std::uint32_t address, int codePage);

} // namespace quorlin::netadmin
