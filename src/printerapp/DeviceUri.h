// The device addresses of the printer application, each a port of our printer link:
//   socket://192.168.1.50[:9100]                         a network printer's raw port
//   usblp:///dev/usb/lp0                                 a USB printer-class device (usblp)
//   serial:///dev/ttyUSB0?baud=115200&flow=rtscts        a serial port (flow none or rtscts)
#pragma once

#include "link/PortInventory.h"
#include "link/PrinterLink.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorlin::printerapp {

// The link settings an address stands for; none when it is not one of ours or is malformed.
std::optional<PortConfig> ParseDeviceUri(std::string_view uri);

// The address of a port the computer has, as `devices` lists it.
std::string DeviceUriFor(const PortEntry& port);

} // namespace quorlin::printerapp
