#include "link/PortInventory.h"

#include "link/Sysfs.h"
#include "link/UsbPrinter.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin {
namespace fs = std::filesystem;

namespace {

// A USB device sits at most this many levels above a port's own device: an interface (usblp,
// cdc_acm), or an interface and a usb-serial port (the usb-serial drivers).
constexpr int kUsbDeviceDepth = 3;
// The serial core's layers between a tty and its hardware: a port and a controller.
constexpr int kSerialCoreDepth = 2;

// The device directory behind a class entry, resolved; empty when the entry has none.
fs::path DeviceOf(const fs::path& classEntry)
{
    std::error_code ec;
    const fs::path device = fs::canonical(classEntry / "device", ec);
    return ec ? fs::path() : device;
}

std::string LinkName(const fs::path& link)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    return ec ? std::string() : target.filename().string();
}

// The driver of the hardware behind a port. Newer kernels put the serial core's own port and
// controller devices (bus serial-base, drivers "port" and "ctrl") between a tty and its UART;
// they name no hardware, so the search goes past them.
std::string DriverOf(fs::path device)
{
    for (int level = 0; level < kSerialCoreDepth && LinkName(device / "subsystem") == "serial-base"; ++level)
        device = device.parent_path();
    return LinkName(device / "driver");
}

std::optional<UsbIdentity> UsbDeviceAbove(fs::path device)
{
    for (int level = 0; level <= kUsbDeviceDepth && !device.empty() && device != device.root_path(); ++level) {
        std::error_code ec;
        if (fs::exists(device / "idVendor", ec))
            return UsbIdentity{link::ReadAttribute(device / "idVendor"), link::ReadAttribute(device / "idProduct"),
                               link::ReadAttribute(device / "manufacturer"), link::ReadAttribute(device / "product"),
                               link::ReadAttribute(device / "serial")};
        device = device.parent_path();
    }
    return std::nullopt;
}

PortEntry Describe(PortKind kind, const fs::path& classEntry, fs::path node)
{
    PortEntry entry;
    entry.kind = kind;
    entry.node = std::move(node);
    const fs::path device = DeviceOf(classEntry);
    if (!device.empty()) {
        entry.driver = DriverOf(device);
        entry.usb = UsbDeviceAbove(device);
    }
    // The effective user's rights, as an open by this process would meet them. Opening to find out
    // is no option: usblp takes one open per device and would refuse the program that holds it.
    if (::faccessat(AT_FDCWD, entry.node.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
        entry.accessError = errno;
    entry.group = AccessGroup(entry.node, kind);
    return entry;
}

std::vector<fs::path> ClassEntries(const char* className)
{
    std::vector<fs::path> entries;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(link::SysfsRoot() / "class" / className, ec))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end(), link::SystemOrder);
    return entries;
}

// A tty with hardware behind it. The 8250 driver makes ttyS names for ports that may not exist;
// those report the port type 0 (no UART found).
bool IsSerialPort(const fs::path& entry)
{
    if (entry.filename().string().starts_with("rfcomm"))
        return true;
    std::error_code ec;
    if (!fs::exists(entry / "device", ec))
        return false;
    return link::ReadAttribute(entry / "type") != "0";
}

} // namespace

std::vector<PortEntry> ListPorts()
{
    std::vector<PortEntry> ports;
    for (const fs::path& entry : UsbPrinterInterfaces())
        ports.push_back(Describe(PortKind::USB, entry, UsbPrinterNode(entry)));
    for (const fs::path& entry : ClassEntries("tty"))
        if (IsSerialPort(entry))
            ports.push_back(Describe(PortKind::COM, entry, link::DeviceNodeOf(entry)));
    for (const fs::path& entry : ClassEntries("printer"))
        ports.push_back(Describe(PortKind::LPT, entry, link::DeviceNodeOf(entry)));
    return ports;
}

std::string AccessGroup(const fs::path& node, PortKind kind)
{
    const std::string usual = kind == PortKind::COM ? "dialout" : "lp";
    struct stat info {};
    if (::stat(node.c_str(), &info) != 0 || info.st_gid == 0 ||
        (info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return usual;
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return usual;
    return found->gr_name;
}

} // namespace quorlin
