// A virtual printer on every channel it has, for the upgrade through the tool's own link: the
// sample firmware files, the link's configuration that reaches the printer on each port kind,
// and the environment that makes the link find its USB device and keeps the settings local.
#pragma once

#include "VirtualPrinter.h"
#include "firmware/UpgradeJob.h"
#include "support/TempDir.h"

#include <memory>
#include <string>

namespace quorlin::firmware::test {

// A sample that scripts/make-firmware-samples.py wrote (the firmware_samples fixture), read and
// checked; throws when it is missing or fails the check.
std::filesystem::path SamplePath(const std::string& name);
CheckedFirmware LoadCheckedSample(const std::string& name);

class UpgradePrinter {
public:
    // `rawPort` 0 takes any free TCP port (the cases run side by side).
    explicit UpgradePrinter(const std::string& address, int rawPort = 0);
    ~UpgradePrinter();
    UpgradePrinter(const UpgradePrinter&) = delete;
    UpgradePrinter& operator=(const UpgradePrinter&) = delete;

    // The link's whole configuration for reaching the printer on `kind`.
    PortConfig ConfigFor(PortKind kind) const;
    // Runs a control command; throws unless the printer answers "ok".
    void Tell(const std::string& command);
    // Payloads the printer has accepted.
    int Upgrades();
    // Waits up to five seconds for the printer (its own thread) to count `count` upgrades.
    bool UpgradesReach(int count);
    vprinter::VirtualPrinter& Printer() { return *m_printer; }

    quorlin::test::TempDir dir;

private:
    std::string m_address;
    quorlin::test::ScopedEnv m_config{"QUORLIN_CONFIG_DIR", dir.path().string()};
    quorlin::test::ScopedEnv m_sysfs{"QUORLIN_SYSFS_ROOT", (dir.path() / "usb/sys").string()};
    quorlin::test::ScopedEnv m_dev{"QUORLIN_DEV_ROOT", (dir.path() / "usb/dev").string()};
    std::unique_ptr<vprinter::VirtualPrinter> m_printer;
};

} // namespace quorlin::firmware::test
