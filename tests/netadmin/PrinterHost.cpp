#include "PrinterHost.h"

#include <stdexcept>

namespace quorlin::netadmin::test {

void PrinterHost::Start(const std::string& address, std::optional<std::array<std::uint8_t, 6>> mac, int rawPort)
{
    vprinter::Options options;
    options.address = address;
    options.rawPort = rawPort;
    options.configPort = 4000;
    options.searchPort = 9000;
    options.mac = mac;
    printer = std::make_unique<vprinter::VirtualPrinter>(options);
    const auto inside = ns.Enter();
    std::string error;
    if (!printer->Start(error))
        throw std::runtime_error("virtual printer at " + address + ": " + error);
}

PrinterLan::PrinterLan(const std::string& toolCidr)
{
    m_segment.Join(m_tool, "eth0", toolCidr, 10);
}

PrinterHost& PrinterLan::AddPrinter(const std::string& cidr, std::array<std::uint8_t, 6> mac, int rawPort)
{
    auto& host = *printers.emplace_back(std::make_unique<PrinterHost>());
    m_segment.Join(host.ns, "eth0", cidr);
    host.Start(cidr.substr(0, cidr.find('/')), mac, rawPort);
    return host;
}

} // namespace quorlin::netadmin::test
