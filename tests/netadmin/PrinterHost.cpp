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

} // namespace quorlin::netadmin::test
