#include "cli/LinkOptions.h"

#include "console/MainSettings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace quorlin::cli {
namespace {

constexpr std::array<std::string_view, 4> kPortNames{"lpt", "com", "usb", "net"};
constexpr std::array<int, 9> kBaudRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 128000};

std::optional<int> ParseInt(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<PortKind> ParsePort(std::string_view text)
{
    for (std::size_t i = 0; i < kPortNames.size(); ++i)
        if (text == kPortNames[i])
            return static_cast<PortKind>(i);
    return std::nullopt;
}

bool ValidBaud(int baud)
{
    return std::find(kBaudRates.begin(), kBaudRates.end(), baud) != kBaudRates.end();
}

// Parses `value` for `option` into `out`; false with `error` when it does not fit.
bool ParseValue(std::string_view option, std::string_view value, LinkOptions& o, std::string& error)
{
    const std::string what = "bad value '" + std::string(value) + "' for " + std::string(option) + ": ";
    if (option == "--port") {
        o.port = ParsePort(value);
        error = o.port ? "" : what + "expected lpt, com, usb or net";
    } else if (option == "--device") {
        o.device = std::string(value);
        error = value.empty() ? what + "expected a port name" : "";
    } else if (option == "--address") {
        o.address = ParseIpv4(value);
        error = o.address ? "" : what + "expected an IPv4 address A.B.C.D";
    } else if (option == "--baud") {
        o.baud = ParseInt(value);
        error = o.baud && ValidBaud(*o.baud) ? "" : what + "expected one of the serial speeds";
    } else if (option == "--timeout") {
        o.timeoutSeconds = ParseInt(value);
        error = o.timeoutSeconds && *o.timeoutSeconds >= 1 && *o.timeoutSeconds <= 30 ? "" : what + "expected 1 to 30";
    } else {
        o.output = std::filesystem::path(value);
        error = value.empty() ? what + "expected a file name" : "";
    }
    return error.empty();
}

} // namespace

OptionResult TakeLinkOption(const Args& args, std::size_t& i, LinkOptions& options, std::string& error)
{
    static constexpr std::array<std::string_view, 6> kOptions{"--port", "--device",  "--address",
                                                              "--baud", "--timeout", "--output"};
    std::string_view option = args[i];
    std::optional<std::string_view> value;
    if (const auto eq = option.find('='); option.starts_with("--") && eq != std::string_view::npos) {
        value = option.substr(eq + 1);
        option = option.substr(0, eq);
    }
    if (std::find(kOptions.begin(), kOptions.end(), option) == kOptions.end())
        return OptionResult::NotMine;
    if (!value) {
        if (i + 1 >= args.size()) {
            error = std::string(option) + " needs a value";
            return OptionResult::Bad;
        }
        value = args[++i];
    }
    return ParseValue(option, *value, options, error) ? OptionResult::Taken : OptionResult::Bad;
}

bool ConfigureLink(const LinkOptions& o, std::string& error)
{
    const MainSettings stored = LoadMainSettings();
    if (!o.port && (stored.portSelect < 0 || stored.portSelect > 3)) {
        error = "Printer.ini: Port Select " + std::to_string(stored.portSelect) + " is no port kind; use --port";
        return false;
    }
    const PortKind kind = o.port.value_or(static_cast<PortKind>(stored.portSelect));
    if (o.device && kind != PortKind::LPT && kind != PortKind::COM) {
        error = "--device names a parallel or serial port; this port kind takes none";
        return false;
    }
    const std::optional<std::uint32_t> address = o.address ? o.address : ParseIpv4(stored.printerAddress);
    if (!address && kind == PortKind::NET && !o.output) {
        error = "Printer.ini: printer address '" + stored.printerAddress + "' is no IPv4 address; use --address";
        return false;
    }

    const auto lock = LockLink();
    PrinterLink& l = Link();
    l.kind = kind;
    l.parallelName = stored.lptName;
    l.serialName = stored.comName;
    if (o.device)
        (kind == PortKind::LPT ? l.parallelName : l.serialName) = *o.device;
    l.framing.baud = o.baud.value_or(stored.baudRate);
    l.printerAddress.address = address.value_or(0);
    l.connectTimeout = std::chrono::seconds(o.timeoutSeconds.value_or(1));
    l.outputFile = o.output.value_or(std::filesystem::path());
    return true;
}

int FinishSend(bool sent)
{
    std::printf("%s\n", StatusText().c_str());
    return sent ? kExitOk : kExitFailed;
}

} // namespace quorlin::cli
