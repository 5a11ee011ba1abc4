#include "printerapp/DeviceUri.h"

#include <charconv>

namespace quorlin::printerapp {

namespace {

std::optional<int> Number(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// A device node's path: absolute and naming a file, not a folder.
bool NodePath(std::string_view path)
{
    return path.size() > 1 && path.front() == '/' && path.back() != '/';
}

std::optional<PortConfig> Socket(std::string_view rest)
{
    if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
        if (rest.substr(slash).find_first_not_of('/') != std::string_view::npos)
            return std::nullopt; // a path after the address means nothing to a raw port
        rest = rest.substr(0, slash);
    }
    PortConfig config;
    config.kind = PortKind::NET;
    std::string_view host = rest;
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        const auto port = Number(rest.substr(colon + 1));
        if (!port || *port < 1 || *port > 65535)
            return std::nullopt;
        config.printerPort = static_cast<std::uint16_t>(*port);
        host = rest.substr(0, colon);
    }
    const auto address = ParseIpv4(host);
    if (!address || *address == 0 || *address == 0xFFFFFFFFu)
        return std::nullopt;
    config.printerAddress = *address;
    return config;
}

std::optional<PortConfig> Serial(std::string_view rest)
{
    std::string_view path = rest;
    std::string_view query;
    if (const auto mark = rest.find('?'); mark != std::string_view::npos) {
        path = rest.substr(0, mark);
        query = rest.substr(mark + 1);
    }
    if (!NodePath(path))
        return std::nullopt;
    PortConfig config;
    config.kind = PortKind::COM;
    config.serialName = std::string(path);
    config.framing.baud = 115200;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = pair.substr(0, eq);
        const std::string_view value = pair.substr(eq + 1);
        if (key == "baud") {
            const auto baud = Number(value);
            if (!baud || *baud < 1200 || *baud > 921600)
                return std::nullopt;
            config.framing.baud = *baud;
        } else if (key == "flow") {
            if (value != "none" && value != "rtscts")
                return std::nullopt;
            config.framing.hardwareFlow = value == "rtscts";
        } else {
            return std::nullopt;
        }
    }
    return config;
}

} // namespace

std::optional<PortConfig> ParseDeviceUri(std::string_view uri)
{
    if (StartsWith(uri, "socket://"))
        return Socket(uri.substr(9));
    if (StartsWith(uri, "serial://"))
        return Serial(uri.substr(9));
    if (StartsWith(uri, "usblp://")) {
        const std::string_view path = uri.substr(8);
        if (!NodePath(path) || path.find('?') != std::string_view::npos)
            return std::nullopt;
        PortConfig config;
        config.kind = PortKind::USB;
        config.usbNode = std::string(path);
        return config;
    }
    return std::nullopt;
}

std::string DeviceUriFor(const PortEntry& port)
{
    if (port.kind == PortKind::USB)
        return "usblp://" + port.node.string();
    return "serial://" + port.node.string() + "?baud=115200";
}

} // namespace quorlin::printerapp
