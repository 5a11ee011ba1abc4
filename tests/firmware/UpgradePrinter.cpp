#include "UpgradePrinter.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace quorlin::firmware::test {

std::filesystem::path SamplePath(const std::string& name)
{
    return std::filesystem::path(QUORLIN_FIRMWARE_SAMPLES) / name;
}

CheckedFirmware LoadCheckedSample(const std::string& name)
{
    FirmwareRefusal refusal;
    auto checked = LoadCheckedFirmware(SamplePath(name), refusal);
    if (!checked)
        throw std::runtime_error("sample " + name + " cannot be used (run the firmware_samples_setup test first)");
    return std::move(*checked);
}

UpgradePrinter::UpgradePrinter(const std::string& address, int rawPort) : m_address(address)
{
    vprinter::Options o;
    o.address = address;
    o.rawPort = rawPort;
    o.configPort = -1;
    o.serial = true;
    o.parallel = dir / "lp";
    o.usbRoot = dir / "usb";
    m_printer = std::make_unique<vprinter::VirtualPrinter>(o);
    std::string error;
    if (!m_printer->Start(error))
        throw std::runtime_error("the virtual printer does not start: " + error);
}

UpgradePrinter::~UpgradePrinter()
{
    // The link must not keep a channel to a printer that is going away.
    ClosePorts();
    Link().CloseUsbReader();
}

PortConfig UpgradePrinter::ConfigFor(PortKind kind) const
{
    PortConfig config;
    config.kind = kind;
    config.printerAddress = *ParseIpv4(m_address);
    config.printerPort = static_cast<std::uint16_t>(m_printer->RawPort());
    config.serialName = m_printer->SerialPath();
    config.parallelName = (dir / "lp").string();
    return config;
}

void UpgradePrinter::Tell(const std::string& command)
{
    const std::string answer = m_printer->Control(command);
    if (answer.substr(0, 2) != "ok")
        throw std::runtime_error("the printer refuses '" + command + "': " + answer);
}

int UpgradePrinter::Upgrades()
{
    return m_printer->State()["recorded"].value("firmwareUpgrades", 0);
}

bool UpgradePrinter::UpgradesReach(int count)
{
    for (int i = 0; i < 500 && Upgrades() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Upgrades() >= count;
}

} // namespace quorlin::firmware::test
