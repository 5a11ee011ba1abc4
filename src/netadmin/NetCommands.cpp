#include "netadmin/NetCommands.h"

#include "console/Translate.h"
#include "netadmin/BroadcastSocket.h"
#include "netadmin/LocalAdapter.h"

#include <arpa/inet.h>
#include <memory>
#include <netdb.h>
#include <thread>
#include <unistd.h>

namespace quorlin::netadmin {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view kVendor{"\x1F\x1B\x1F", 3};
constexpr std::string_view kPortNetwork{"\x91\x00\x49", 3}; // function 91: network settings over the port
constexpr int kTemporaryHost = 253;
constexpr int kTemporaryPrefix = 24;

std::string Octets(std::uint32_t address)
{
    return {static_cast<char>(address >> 24), static_cast<char>(address >> 16), static_cast<char>(address >> 8),
            static_cast<char>(address)};
}

bool IsLoopback(std::uint32_t address)
{
    return address >> 24 == 127;
}

struct AddrinfoFree {
    void operator()(addrinfo* a) const { ::freeaddrinfo(a); }
};

std::optional<std::uint32_t> HostNameAddress()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &raw) != 0)
        return std::nullopt;
    const std::unique_ptr<addrinfo, AddrinfoFree> list(raw);
    for (const addrinfo* a = list.get(); a; a = a->ai_next) {
        const auto address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
        if (!IsLoopback(address))
            return address;
    }
    return std::nullopt;
}

// The first interface a printer could be on: up, broadcast-capable, not loopback.
std::optional<std::uint32_t> InterfaceAddress()
{
    const auto interfaces = BroadcastInterfaces();
    return interfaces.empty() ? std::nullopt : std::optional(interfaces.front().address);
}

// Connects to the printer's configuration port and sends `block` once; the connection is closed
// afterwards.
NetResult SendToConfigPort(TcpConnection& connection, std::uint32_t printer, const std::string& block,
                           milliseconds timeout)
{
    connection.Close();
    NetResult result = NetResult::NotConnected;
    if (connection.Connect({printer, kConfigPort}, timeout) == kConnectOk)
        result = connection.SendBytes(block.data(), block.size()) < 0 ? NetResult::SendFailed : NetResult::Sent;
    connection.Close();
    return result;
}

// The temporary address the computer takes in the printer's subnet, when it is not there already.
std::unique_ptr<TemporaryAddress> JoinPrinterSubnet(const Adapter& adapter, std::uint32_t printer,
                                                    const std::function<void(const std::string&)>& note)
{
    const std::uint32_t temporary = (printer & 0xFFFFFF00u) | kTemporaryHost;
    auto joined = std::make_unique<TemporaryAddress>(adapter, temporary, kTemporaryPrefix);
    const std::string shown = FormatIpv4(temporary) + "/" + std::to_string(kTemporaryPrefix);
    switch (joined->state()) {
    case TemporaryAddress::State::NoPrivilege:
        note(TranslateFormat("Cannot give %s the temporary address %s: the administrator right CAP_NET_ADMIN is "
                             "missing. Trying without it.",
                             adapter.name.c_str(), shown.c_str()));
        break;
    case TemporaryAddress::State::Failed:
        note(TranslateFormat("Cannot give %s the temporary address %s (%s). Trying without it.", adapter.name.c_str(),
                             shown.c_str(), joined->error().c_str()));
        break;
    default:
        break;
    }
    return joined;
}

} // namespace

std::string SetAddressCommand(std::uint32_t address)
{
    return std::string(kVendor) + '\x22' + Octets(address);
}

std::string SetIdCommand(std::uint32_t id)
{
    return std::string(kVendor) + '\x33' + Octets(id) + '\0';
}

std::string SetAddressPortCommand(std::uint32_t address)
{
    return std::string(kVendor) + std::string(kPortNetwork) + '\x50' + Octets(address);
}

std::string SetIdPortCommand(std::uint32_t id)
{
    return std::string(kVendor) + std::string(kPortNetwork) + std::string("\x44\x00\x77", 3) + Octets(id) + '\0';
}

std::string DhcpCommand(bool on)
{
    return std::string(kVendor) + std::string(kPortNetwork) + '\xFA' + (on ? '\x01' : '\x00') + '\x5A' +
           Octets(0xC0A87B64) + Octets(0xFFFFFF00) + Octets(0xC0A87B01);
}

std::optional<std::uint32_t> ComputerAddress()
{
    // Debian maps the host name to 127.0.1.1, which no printer can reach; an interface's own
    // address serves then.
    if (const auto address = HostNameAddress())
        return address;
    return InterfaceAddress();
}

bool ConnectTest(TcpConnection& printer, std::uint32_t address, milliseconds timeout)
{
    printer.Close();
    return printer.Connect({address, kPrinterPort}, timeout) == kConnectOk;
}

std::string ConnectTestReport(bool connected)
{
    return TranslateU8(connected ? "Connection successful" : "Connection fails");
}

NetResult SetIdOverNet(TcpConnection& connection, std::uint32_t printer, std::uint32_t id, milliseconds timeout)
{
    return SendToConfigPort(connection, printer, SetIdCommand(id), timeout);
}

std::string SetIdReport(NetResult result)
{
    switch (result) {
    case NetResult::Sent:
        return TranslateU8("Network send data successfully");
    case NetResult::SendFailed:
        return TranslateU8("Network send data failed");
    default:
        return TranslateU8("Network connection failed! If to confirm the current printer IP is correct, the cable "
                           "interface connected, and restart the printer after the connection fails, you can try to "
                           "increase timeout");
    }
}

NetResult SetAddressOverNet(TcpConnection& connection, const SetAddressRequest& request,
                            const std::function<void(const std::string&)>& note)
{
    connection.Close();
    std::unique_ptr<TemporaryAddress> joined;
    if ((request.computer ^ request.printer) & 0xFFFFFF00u) {
        const auto adapter = FindAdapter(request.computer);
        if (!adapter)
            return NetResult::AdapterUnreadable;
        joined = JoinPrinterSubnet(*adapter, request.printer, note);
        if (joined->state() == TemporaryAddress::State::Added)
            std::this_thread::sleep_for(request.settle);
    }
    const NetResult result =
        SendToConfigPort(connection, request.printer, SetAddressCommand(request.newAddress), request.timeout);
    if (joined && joined->state() == TemporaryAddress::State::Added)
        std::this_thread::sleep_for(request.linger);
    return result;
}

std::string SetAddressReport(NetResult result)
{
    switch (result) {
    case NetResult::Sent:
        return TranslateU8("Printer address set success!");
    case NetResult::SendFailed:
        return TranslateU8("The printer address is set to fail,Please re-set!");
    case NetResult::AdapterUnreadable:
        return TranslateU8("Failed to read the local IP，Determine the local connections are correct, please try "
                           "again!");
    default:
        return TranslateU8("Connection fails!");
    }
}

} // namespace quorlin::netadmin
