#include "link/UsbPrinter.h"

#include "link/DeviceIo.h"
#include "link/Sysfs.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <libudev.h>
#include <string>
#include <sys/stat.h>

namespace quorlin {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrinterInterfaceClass = "07";

} // namespace

bool IsUsbPrinterName(const std::string& name)
{
    return name.size() > 2 && name.starts_with("lp") && name.find_first_not_of("0123456789", 2) == std::string::npos;
}

std::vector<fs::path> UsbPrinterInterfaces()
{
    std::vector<fs::path> entries;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(link::SysfsRoot() / "class/usbmisc", ec))
        if (link::ReadAttribute(entry.path() / "device/bInterfaceClass") == kPrinterInterfaceClass)
            entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end(), link::SystemOrder);
    return entries;
}

fs::path UsbPrinterNode(const fs::path& interface)
{
    return link::DeviceNodeOf(interface, "usb");
}

std::vector<fs::path> ListUsbPrinters()
{
    std::vector<fs::path> entries = UsbPrinterInterfaces();
    if (entries.size() > kUsbSearchLimit)
        entries.resize(kUsbSearchLimit);

    std::vector<fs::path> nodes;
    std::error_code ec;
    for (const auto& entry : entries) {
        fs::path node = UsbPrinterNode(entry);
        if (fs::exists(node, ec))
            nodes.push_back(std::move(node));
    }
    return nodes;
}

link::UniqueFd FindUsbPrinter(UsbAccess)
{
    const auto printers = ListUsbPrinters();
    if (printers.empty()) {
        errno = ENOENT; // none present: nothing was removed, so not "gone"
        return {};
    }
    return link::OpenExclusive(printers.front(), O_RDWR);
}

bool IsFirstUsbPrinter(int fd)
{
    const auto printers = ListUsbPrinters();
    struct stat opened {};
    struct stat node {};
    return !printers.empty() && ::fstat(fd, &opened) == 0 && ::stat(printers.front().c_str(), &node) == 0 &&
           opened.st_dev == node.st_dev && opened.st_ino == node.st_ino;
}

namespace {

struct UdevUnref {
    void operator()(udev* u) const { udev_unref(u); }
};
struct MonitorUnref {
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
};
struct DeviceUnref {
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

class UdevUsbMonitor final : public UsbMonitor {
public:
    UdevUsbMonitor(std::unique_ptr<udev, UdevUnref> u, std::unique_ptr<udev_monitor, MonitorUnref> m,
                   std::function<void(UsbEvent)> onEvent)
        : m_udev(std::move(u)), m_monitor(std::move(m)), m_onEvent(std::move(onEvent))
    {
    }

    int Fd() const override { return udev_monitor_get_fd(m_monitor.get()); }

    void ProcessPending() override
    {
        while (std::unique_ptr<udev_device, DeviceUnref> device{udev_monitor_receive_device(m_monitor.get())}) {
            const char* name = udev_device_get_sysname(device.get());
            const char* action = udev_device_get_action(device.get());
            if (!name || !action || !IsUsbPrinterName(name))
                continue;
            const std::string_view what(action);
            if (what == "add")
                m_onEvent(UsbEvent::Arrived);
            else if (what == "remove")
                m_onEvent(UsbEvent::Removed);
        }
    }

private:
    std::unique_ptr<udev, UdevUnref> m_udev;
    std::unique_ptr<udev_monitor, MonitorUnref> m_monitor;
    std::function<void(UsbEvent)> m_onEvent;
};

} // namespace

std::unique_ptr<UsbMonitor> RegisterUsbNotifications(std::function<void(UsbEvent)> onEvent)
{
    std::unique_ptr<udev, UdevUnref> u(udev_new());
    if (!u)
        return nullptr;
    std::unique_ptr<udev_monitor, MonitorUnref> m(udev_monitor_new_from_netlink(u.get(), "udev"));
    if (!m || udev_monitor_filter_add_match_subsystem_devtype(m.get(), "usbmisc", nullptr) < 0 ||
        udev_monitor_enable_receiving(m.get()) < 0)
        return nullptr;
    return std::make_unique<UdevUsbMonitor>(std::move(u), std::move(m), std::move(onEvent));
}

} // namespace quorlin
