// The printers and ports this computer has, for people or scripts.
#include "cli/Command.h"
#include "link/PortInventory.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorlin::cli {
namespace {

struct Section {
    PortKind kind;
    const char* title; // text heading
    const char* key;   // JSON member
};

constexpr Section kSections[] = {
    {PortKind::USB, "USB printers", "usb"},
    {PortKind::COM, "serial ports", "serial"},
    {PortKind::LPT, "parallel ports", "parallel"},
};

// Device names come from the devices themselves; control characters are kept off the terminal.
std::string Printable(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

std::string Reason(int error)
{
    const char* text = strerrordesc_np(error);
    return text ? text : "error " + std::to_string(error);
}

std::string Identity(const UsbIdentity& usb)
{
    std::string text = usb.vendorId + ":" + usb.productId;
    for (const std::string* name : {&usb.manufacturer, &usb.product})
        if (!name->empty())
            text += " " + Printable(*name);
    if (!usb.serial.empty())
        text += ", serial " + Printable(usb.serial);
    return text;
}

std::string AccessText(const PortEntry& port)
{
    if (port.accessError == 0)
        return "can open";
    std::string text = "cannot open: " + Reason(port.accessError);
    if (port.accessError == EACCES || port.accessError == EPERM)
        text += " (join the group " + port.group + ")";
    return text;
}

void PrintText(const std::vector<PortEntry>& ports)
{
    std::size_t width = 0;
    for (const PortEntry& port : ports)
        width = std::max(width, port.node.string().size());
    for (const Section& section : kSections) {
        std::printf("%s:\n", section.title);
        bool any = false;
        for (const PortEntry& port : ports) {
            if (port.kind != section.kind)
                continue;
            any = true;
            std::string details;
            if (!port.driver.empty())
                details += Printable(port.driver) + "; ";
            if (port.usb)
                details += (port.kind == PortKind::USB ? "" : "USB adapter ") + Identity(*port.usb) + "; ";
            std::printf("  %-*s  %s%s\n", static_cast<int>(width), Printable(port.node.string()).c_str(),
                        details.c_str(), AccessText(port).c_str());
        }
        if (!any)
            std::puts("  none");
    }
}

nlohmann::json PortJson(const PortEntry& port)
{
    nlohmann::json entry{{"path", port.node.string()},
                         {"driver", port.driver},
                         {"usb", nullptr},
                         {"canOpen", port.accessError == 0},
                         {"group", port.group}};
    if (port.usb)
        entry["usb"] = {{"vendorId", port.usb->vendorId},
                        {"productId", port.usb->productId},
                        {"manufacturer", port.usb->manufacturer},
                        {"product", port.usb->product},
                        {"serial", port.usb->serial}};
    if (port.accessError != 0)
        entry["reason"] = Reason(port.accessError);
    return entry;
}

int RunList(const Arguments& args)
{
    if (!args.Positional().empty())
        throw UsageError("list takes no arguments");
    const std::vector<PortEntry> ports = ListPorts();
    if (!args.Has("--json")) {
        PrintText(ports);
        return kExitOk;
    }
    nlohmann::json out = nlohmann::json::object();
    for (const Section& section : kSections) {
        out[section.key] = nlohmann::json::array();
        for (const PortEntry& port : ports)
            if (port.kind == section.kind)
                out[section.key].push_back(PortJson(port));
    }
    // A device's names need not be valid UTF-8; such bytes become U+FFFD instead of failing.
    std::printf("%s\n", out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return kExitOk;
}

const CommandGroup kList{{
    "list",
    "[--json]",
    "list the USB printers, serial ports and parallel ports of this computer",
    "Lists the USB printer-class devices (device node, kernel driver, vendor and product numbers and "
    "names, serial number), the serial ports (device node, driver, and the USB adapter behind it) and "
    "the parallel ports this computer has, each with whether you may open it; when you may not, the "
    "group to join. Nothing is opened or sent. --port usb uses the first USB printer listed; --device "
    "takes a serial or parallel node as listed.",
    {{"--json", "", "print one JSON object: usb, serial and parallel, each a list of ports"}},
    false,
    RunList,
}};

} // namespace
} // namespace quorlin::cli
