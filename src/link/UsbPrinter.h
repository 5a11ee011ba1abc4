#pragma once

#include "link/UniqueFd.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

// USB printer-class devices through the kernel's usblp driver: each printer-class interface
// (interface class 07) appears in the sysfs class "usbmisc" with a node /dev/usb/lpN.
// The roots are QUORLIN_SYSFS_ROOT (default /sys) and QUORLIN_DEV_ROOT (default /dev), so that
// tests can present a fake device.
namespace quorlin {

enum class UsbAccess { Write, Read };

// At most this many printer-class interfaces are examined per search.
inline constexpr std::size_t kUsbSearchLimit = 20;

// Device nodes of the present printer-class interfaces, in the system's order (lp0, lp1, ...
// lp10), at most kUsbSearchLimit of them. Interfaces whose node does not exist are left out.
std::vector<std::filesystem::path> ListUsbPrinters();

// The sysfs class entries (class/usbmisc/lpN) of every printer-class interface, in the system's
// order, with or without a node; ListUsbPrinters picks from these.
std::vector<std::filesystem::path> UsbPrinterInterfaces();

// The device node of such an entry (/dev/usb/lpN), whether it exists or not.
std::filesystem::path UsbPrinterNode(const std::filesystem::path& interface);

// Opens the first present printer-class device, held exclusively. A device that cannot be
// opened (held by another program: errno EBUSY or EWOULDBLOCK) gives the invalid handle; later
// devices are not tried. Both accesses open for reading and writing, because usblp allows one
// open per device and the writer and the reply reader share it.
link::UniqueFd FindUsbPrinter(UsbAccess access);

// True when `fd` is an open of the first present printer-class device's node as it is now (not
// of a node that was unplugged and has come back as a new one).
bool IsFirstUsbPrinter(int fd);

enum class UsbEvent { Arrived, Removed };

// Arrival and removal of printer-class devices, from the udev monitor. Qt-free: the owner
// watches Fd() for input (a QSocketNotifier in the window) and calls ProcessPending(), which
// hands each printer event to the callback given at registration (the window runs the link's
// UsbPrinterArrived / UsbPrinterRemoved on the link worker).
class UsbMonitor {
public:
    virtual ~UsbMonitor() = default;
    virtual int Fd() const = 0;
    virtual void ProcessPending() = 0;
};

// The monitor, or null when udev cannot be reached (the tool then runs without hot-plug
// reports).
std::unique_ptr<UsbMonitor> RegisterUsbNotifications(std::function<void(UsbEvent)> onEvent);

// True for a usbmisc device name of a printer ("lp0"); other usbmisc devices (hiddev) are not.
bool IsUsbPrinterName(const std::string& name);

} // namespace quorlin
