#pragma once

#include "VirtualPrinter.h"
#include "support/NetNamespace.h"

#include <memory>
#include <optional>
#include <string>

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

} // namespace quorlin::netadmin::test
