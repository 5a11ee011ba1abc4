#pragma once

#include "link/PrinterLink.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The printers and ports this computer has, read from sysfs (QUORLIN_SYSFS_ROOT) with their
// device nodes below the device root (QUORLIN_DEV_ROOT): USB printer-class interfaces (usblp),
// serial ports (class tty) and parallel ports (class printer of the lp driver). Nothing is opened.
namespace quorlin {

// What a USB device tells about itself. Names and the serial number are empty when the device
// has none.
struct UsbIdentity {
    std::string vendorId;  // four hexadecimal digits, as the device gives them ("7a01")
    std::string productId; // likewise
    std::string manufacturer;
    std::string product;
    std::string serial;
};

struct PortEntry {
    PortKind kind = PortKind::USB;  // USB, COM or LPT
    std::filesystem::path node;     // /dev/usb/lp0, /dev/ttyUSB0, /dev/lp0
    std::string driver;             // the kernel driver behind it ("usblp", "cdc_acm"); may be empty
    std::optional<UsbIdentity> usb; // the USB device: the printer, or a serial adapter
    int accessError = 0;            // 0 when this user may open the node for reading and
                                    // writing, else why not (EACCES, ENOENT)
    std::string group;              // the group whose members may open it (AccessGroup)
};

// Every USB printer, serial port and parallel port present, in this order, each kind in the
// system's order (the first USB printer is the one the USB port kind uses). Serial ports are the
// tty devices backed by hardware (a UART that is really there, a USB adapter, a modem) and
// Bluetooth lines (rfcomm); virtual consoles and pseudo-terminals are left out.
std::vector<PortEntry> ListPorts();

// The group whose members may open `node`: the node's own group when that group may read and
// write it and is not root's, else the group such devices belong to on Debian (lp for printers
// and parallel ports, dialout for serial ports).
std::string AccessGroup(const std::filesystem::path& node, PortKind kind);

} // namespace quorlin
