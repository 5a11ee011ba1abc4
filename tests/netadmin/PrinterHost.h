#pragma once

#include "VirtualPrinter.h"
#include "support/NetNamespace.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorlin::netadmin::test {

// A virtual printer on a host of its own: a network namespace holding the printer's sockets,
// with raw port 9100, configuration port 4000 and the search on UDP 9000.
struct PrinterHost {
    quorlin::test::NetNamespace ns;
    std::unique_ptr<vprinter::VirtualPrinter> printer;

    // `address` without its prefix ("10.15.1.11"); call once the host's interface is up.
    void Start(const std::string& address, std::optional<std::array<std::uint8_t, 6>> mac = std::nullopt,
               int rawPort = 9100);
    nlohmann::json Network() const { return printer->State()["stored"]["network"]; }
};

// The tool's own host on an Ethernet segment of its own, which virtual printers join as hosts.
class PrinterLan {
public:
    // The tool joins as eth0 with `toolCidr` ("10.17.1.1/24") and a default route.
    explicit PrinterLan(const std::string& toolCidr);

    // A printer joining with `cidr`, reporting `mac` in the search.
    PrinterHost& AddPrinter(const std::string& cidr, std::array<std::uint8_t, 6> mac, int rawPort = 9100);

    const quorlin::test::NetNamespace& tool() const { return m_tool; }
    std::vector<std::unique_ptr<PrinterHost>> printers;

private:
    quorlin::test::NetNamespace m_tool;
    quorlin::test::Segment m_segment;
};

} // namespace quorlin::netadmin::test
