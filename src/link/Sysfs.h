#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Reading the kernel's device tree under QUORLIN_SYSFS_ROOT (default /sys), so that tests can
// present fake devices. Plain file reads rather than libudev: libudev always looks at the real
// /sys and cannot be pointed at a test tree.
namespace quorlin::link {

std::filesystem::path SysfsRoot();

// The first line of a sysfs attribute without its line end; empty when it cannot be read.
std::string ReadAttribute(const std::filesystem::path& file);

// The device node of a class entry (class/usbmisc/lp0, class/tty/ttyUSB0): the uevent's DEVNAME
// below the device root, else `fallbackFolder`/<entry name> there.
std::filesystem::path DeviceNodeOf(const std::filesystem::path& classEntry, std::string_view fallbackFolder = {});

// The order the system numbers devices in: lp2 before lp10 (the text, then the number that ends
// the name).
bool SystemOrder(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace quorlin::link
