#include "netadmin/NetCommands.h"

#include "console/CodePage.h"
#include "console/Translate.h"
#include "link/NetFailure.h"
#include "link/PrinterLink.h"
#include "netadmin/BroadcastSocket.h"
#include "netadmin/LocalAdapter.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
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
// The test print's text, its line feed and a terminating zero fit 300 bytes.
constexpr std::size_t kWelcomeTextLimit = 298;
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

// The first address the host name resolves to that is no loopback address and that an interface
// of this computer carries: a name that stands for an address of another machine (or of the host
// of a container) is no address of this one.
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
        if (!IsLoopback(address) && FindAdapter(address))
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

bool Pause(const StopToken* stop, milliseconds time)
{
    if (stop)
        return stop->Pause(time);
    std::this_thread::sleep_for(time);
    return true;
}

// Connects to the printer's configuration port and sends `block` once; the connection is closed
// afterwards.
NetResult SendToConfigPort(TcpConnection& connection, std::uint32_t printer, const std::string& block,
                           milliseconds timeout, const StopToken* stop)
{
    connection.Close();
    NetResult result = NetResult::NotConnected;
    if (connection.Connect({printer, kConfigPort}, timeout, stop) == kConnectOk)
        result = connection.SendBytes(block.data(), block.size(), stop) < 0 ? NetResult::SendFailed : NetResult::Sent;
    else if (connection.LastError() == ECANCELED)
        result = NetResult::Stopped;
    connection.Close();
    return result;
}

// What a command's result means to the link worker and the command line: the reason of a failed
// connection is the connection's own.
LinkResult AsLinkResult(NetResult result, const TcpConnection& connection, std::size_t sent)
{
    switch (result) {
    case NetResult::Sent:
        return LinkResult::Success(sent);
    case NetResult::Stopped:
        return LinkResult::Failure(LinkStatus::Cancelled, ECANCELED);
    case NetResult::NotConnected:
        return LinkResult::FromErrno(connection.LastError());
    default:
        return LinkResult::Failure(LinkStatus::Failed);
    }
}

// Over the network the blocks for port 4000 go out, else those for the selected port; an output
// file then takes the network block instead of the printer.
bool OverNetwork(const PortConfig& config)
{
    return config.kind == PortKind::NET;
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

std::string ConnectTestReport(const LinkResult& result, std::uint32_t address, std::uint16_t port)
{
    if (result)
        return WithReason(TranslateU8("Connection successful"), FormatIpv4(address) + ":" + std::to_string(port));
    return WithReason(TranslateU8("Connection fails"), NetFailure(address, port, result));
}

NetResult SetIdOverNet(TcpConnection& connection, std::uint32_t printer, std::uint32_t id, milliseconds timeout,
                       const StopToken* stop)
{
    return SendToConfigPort(connection, printer, SetIdCommand(id), timeout, stop);
}

std::string SetIdReport(NetResult result)
{
    switch (result) {
    case NetResult::Sent:
        return TranslateU8("Network send data successfully");
    case NetResult::SendFailed:
        return TranslateU8("Network send data failed");
    case NetResult::Stopped:
        return TranslateU8("Stopped before the command was sent.");
    default:
        return TranslateU8("Network connection failed! If to confirm the current printer IP is correct, the cable "
                           "interface connected, and restart the printer after the connection fails, you can try to "
                           "increase timeout");
    }
}

NetResult SetAddressOverNet(TcpConnection& connection, const SetAddressRequest& request,
                            const std::function<void(const std::string&)>& note, const StopToken* stop)
{
    connection.Close();
    std::unique_ptr<TemporaryAddress> joined;
    if ((request.computer ^ request.printer) & 0xFFFFFF00u) {
        const auto adapter = FindAdapter(request.computer);
        if (!adapter)
            return NetResult::AdapterUnreadable;
        joined = JoinPrinterSubnet(*adapter, request.printer, note);
        if (joined->state() == TemporaryAddress::State::Added && !Pause(stop, request.settle))
            return NetResult::Stopped;
    }
    const NetResult result =
        SendToConfigPort(connection, request.printer, SetAddressCommand(request.newAddress), request.timeout, stop);
    if (joined && joined->state() == TemporaryAddress::State::Added && result == NetResult::Sent)
        Pause(stop, request.linger);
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
    case NetResult::Stopped:
        return TranslateU8("Stopped before the command was sent.");
    default:
        return TranslateU8("Connection fails!");
    }
}

Job ConnectTestJob()
{
    return [](JobControl&) {
        const LinkResult result = Link().ReconnectSocket();
        const PortConfig config = Link().Config();
        SetStatusText(ConnectTestReport(result, config.printerAddress, config.printerPort));
        return result;
    };
}

Job SetAddressJob(std::uint32_t computer, std::uint32_t newAddress, std::shared_ptr<SetAddressOutcome> outcome)
{
    return [computer, newAddress, outcome](JobControl&) {
        PrinterLink& link = Link();
        const auto session = link.Session();
        const PortConfig config = link.Config();
        if (!OverNetwork(config) || !config.outputFile.empty()) {
            const LinkResult sent =
                link.SendData(OverNetwork(config) ? SetAddressCommand(newAddress) : SetAddressPortCommand(newAddress));
            outcome->result = sent ? NetResult::Sent : NetResult::SendFailed;
            return sent;
        }
        link.CloseSocket();
        SetAddressRequest request;
        request.computer = computer;
        request.printer = config.printerAddress;
        request.newAddress = newAddress;
        request.timeout = config.connectTimeout;
        TcpConnection connection;
        outcome->result = SetAddressOverNet(
            connection, request,
            [&](const std::string& text) {
                outcome->notes.push_back(text);
                ShowNotice(text);
            },
            &link.StopSignal());
        const LinkResult result = AsLinkResult(outcome->result, connection, SetAddressCommand(newAddress).size());
        if (outcome->result == NetResult::NotConnected)
            outcome->reason = NetFailure(config.printerAddress, kConfigPort, result);
        SetStatusText(WithReason(SetAddressReport(outcome->result), outcome->reason));
        return result;
    };
}

Job SetIdJob(std::uint32_t id)
{
    return [id](JobControl&) {
        PrinterLink& link = Link();
        const auto session = link.Session();
        const PortConfig config = link.Config();
        if (!OverNetwork(config) || !config.outputFile.empty())
            return link.SendData(OverNetwork(config) ? SetIdCommand(id) : SetIdPortCommand(id));
        link.CloseSocket();
        TcpConnection connection;
        const NetResult sent =
            SetIdOverNet(connection, config.printerAddress, id, config.connectTimeout, &link.StopSignal());
        const LinkResult result = AsLinkResult(sent, connection, SetIdCommand(id).size());
        SetStatusText(WithReason(SetIdReport(sent), sent == NetResult::NotConnected
                                                        ? NetFailure(config.printerAddress, kConfigPort, result)
                                                        : std::string()));
        return result;
    };
}

Job DhcpJob(bool on)
{
    return [on](JobControl&) { return Link().SendData(DhcpCommand(on)); };
}

Job WelcomePrintJob(std::uint32_t address, int codePage)
{
    return [address, codePage](JobControl&) {
        const std::string key = "Welcome use Auto Set IP";
        std::string text = EncodeCodePage(codePage, TranslateU8(key)).value_or(key);
        text.resize(std::min(text.size(), kWelcomeTextLimit));
        text += '\n';
        PrinterLink& link = Link();
        TcpConnection connection;
        const int connected =
            connection.Connect({address, kPrinterPort}, link.Config().connectTimeout, &link.StopSignal());
        if (connected != kConnectOk) {
            SetStatusText(TranslateU8(connected == kConnectNoSocket ? "Network Socket create failed!"
                                                                    : "Network connection failed!"));
            return LinkResult::FromErrno(connection.LastError());
        }
        if (connection.SendBytes(text.data(), text.size(), &link.StopSignal()) < 0) {
            const LinkResult failure = LinkResult::FromErrno(errno);
            SetStatusText(TranslateU8("Network send data failed"));
            return failure;
        }
        SetStatusText(TranslateU8("Network send data successfully"));
        return LinkResult::Success(text.size());
    };
}

} // namespace quorlin::netadmin
