#include "cli/LinkOptions.h"

#include "cli/Interrupt.h"
#include "console/MainSettings.h"
#include "console/Settings.h"
#include "link/DeviceIo.h"
#include "link/PortInventory.h"
#include "link/UsbPrinter.h"

#include <array>
#include <cerrno>
#include <cstdio>

namespace quorlin::cli {
namespace {

constexpr std::array<std::string_view, 4> kPortNames{"lpt", "com", "usb", "net"};
constexpr std::array<int, 9> kBaudRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 128000};

const std::array<Option, 7> kLinkOptions{{
    {"--port", "lpt|com|usb|net", "port kind"},
    {"--device", "NAME", "parallel or serial port: LPTn, COMn, a name under /dev or a device path"},
    {"--address", "A.B.C.D", "network printer address (TCP port 9100)"},
    {"--baud", "N", "serial speed: 1200 2400 4800 9600 19200 38400 57600 115200 128000"},
    {"--timeout", "SECONDS", "time of one network connection attempt, 1 to 30 (three attempts are made)"},
    {"--output", "FILE", "append the bytes to FILE instead of sending them to a printer"},
    {"--verbose", "", "tell each step on standard error (connection attempts)"},
}};

std::optional<PortKind> ParsePort(std::string_view text)
{
    for (std::size_t i = 0; i < kPortNames.size(); ++i)
        if (text == kPortNames[i])
            return static_cast<PortKind>(i);
    return std::nullopt;
}

template <typename T> T Pick(const std::optional<T>& option, bool stored, T storedValue, T fallback, ValueSource& from)
{
    if (option) {
        from = ValueSource::Option;
        return *option;
    }
    from = stored ? ValueSource::Settings : ValueSource::Default;
    return stored ? storedValue : fallback;
}

// The device node the link opens for a device port kind; empty for the network and for a USB
// printer when none is present.
std::filesystem::path TargetNode(const PortConfig& c)
{
    switch (c.kind.value_or(PortKind::NET)) {
    case PortKind::LPT:
        return link::ResolvePortName(c.parallelName, "LPT", "lp");
    case PortKind::COM:
        return link::ResolvePortName(c.serialName, "COM", "ttyS");
    case PortKind::USB: {
        const auto printers = ListUsbPrinters();
        return printers.empty() ? std::filesystem::path() : printers.front();
    }
    case PortKind::NET:
        break;
    }
    return {};
}

// "COM2 (/dev/ttyS1)", or the path alone when the port was named by it.
std::string PortName(const std::string& name, const std::filesystem::path& node)
{
    return name == node.string() ? name : name + " (" + node.string() + ")";
}

// What to do about a permission problem on a device node.
std::string PermissionHint(const PortConfig& config)
{
    const std::filesystem::path node = TargetNode(config);
    const std::string group = AccessGroup(node, *config.kind);
    return "hint: join the group '" + group + "' to open " + node.string() + ": sudo usermod -aG " + group +
           " $USER, then log in again";
}

void ReportFailure(const PortConfig& config, const LinkResult& result, std::string_view target)
{
    PrintError((target.empty() ? DescribeTarget(config) : std::string(target)) + ": " + FailureReason(config, result));
    const bool device = config.outputFile.empty() && config.kind != PortKind::NET;
    if (device && (result.error == EACCES || result.error == EPERM))
        std::fprintf(stderr, "%s\n", PermissionHint(config).c_str());
}

} // namespace

std::span<const Option> LinkOptionSpecs()
{
    return kLinkOptions;
}

const Option* FindLinkOption(std::string_view name)
{
    const auto it =
        std::find_if(kLinkOptions.begin(), kLinkOptions.end(), [&](const Option& o) { return o.name == name; });
    return it == kLinkOptions.end() ? nullptr : &*it;
}

std::string_view SourceName(ValueSource source)
{
    switch (source) {
    case ValueSource::Default:
        return "default";
    case ValueSource::Settings:
        return "Printer.ini";
    case ValueSource::Option:
        return "option";
    }
    return "";
}

EffectiveLink ResolveLink(const Arguments& args)
{
    if (const auto problem = SettingsFileProblem(); problem && !args.Has("--output"))
        throw UsageError("cannot read the settings file " + *problem + "; fix it or move it away");
    const MainSettings stored = LoadMainSettings();
    EffectiveLink link;
    PortConfig& c = link.config;

    std::optional<PortKind> port;
    if (const auto text = args.Value("--port"); text && !(port = ParsePort(*text)))
        throw UsageError("bad value '" + *text + "' for --port: expected lpt, com, usb or net");
    const bool storedKind = HasSetting("Printer Set", "Port Select");
    if (!port && (stored.portSelect < 0 || stored.portSelect > 3))
        throw UsageError("Printer.ini: Port Select " + std::to_string(stored.portSelect) +
                         " is no port kind; use --port");
    c.kind =
        Pick(port, storedKind, static_cast<PortKind>(std::clamp(stored.portSelect, 0, 3)), PortKind::NET, link.kind);

    const auto device = args.Value("--device");
    if (device && (c.kind == PortKind::USB || c.kind == PortKind::NET))
        throw UsageError("--device names a parallel or serial port; this port kind takes none");
    if (device && device->empty())
        throw UsageError("--device needs a port name");
    const bool lpt = c.kind == PortKind::LPT;
    c.parallelName = lpt && device ? *device : stored.lptName;
    c.serialName = !lpt && device ? *device : stored.comName;
    link.device = device ? ValueSource::Option
                         : (HasSetting("Port Name", lpt ? "Lpt Name" : "Com Name") ? ValueSource::Settings
                                                                                   : ValueSource::Default);

    std::optional<std::uint32_t> address;
    if (const auto text = args.Value("--address"); text && !(address = ParseIpv4(*text)))
        throw UsageError("bad value '" + *text + "' for --address: expected an IPv4 address A.B.C.D");
    const auto storedAddress = ParseIpv4(stored.printerAddress);
    if (!address && !storedAddress && c.kind == PortKind::NET && !args.Has("--output"))
        throw UsageError("Printer.ini: printer address '" + stored.printerAddress +
                         "' is no IPv4 address; use --address");
    c.printerAddress = Pick(address, HasSetting("Printer Address", "IP"), storedAddress.value_or(0),
                            *ParseIpv4(MainSettings{}.printerAddress), link.address);

    std::optional<int> baud = args.Int("--baud", 0, 1 << 30);
    if (baud && std::find(kBaudRates.begin(), kBaudRates.end(), *baud) == kBaudRates.end())
        throw UsageError("bad value '" + std::to_string(*baud) + "' for --baud: expected one of the serial speeds");
    c.framing.baud = Pick(baud, HasSetting("Printer Set", "BaudRate Select"), stored.baudRate, 9600, link.baud);

    const std::optional<int> timeout = args.Int("--timeout", 1, 30);
    c.connectTimeout = std::chrono::seconds(Pick(timeout, false, 1, 1, link.timeout));

    if (const auto output = args.Value("--output")) {
        if (output->empty())
            throw UsageError("--output needs a file name");
        c.outputFile = *output;
    }
    return link;
}

std::string DescribeTarget(const PortConfig& c)
{
    if (!c.outputFile.empty())
        return c.outputFile.string();
    switch (c.kind.value_or(PortKind::NET)) {
    case PortKind::LPT:
        return PortName(c.parallelName, TargetNode(c));
    case PortKind::COM:
        return PortName(c.serialName, TargetNode(c)) + " at " + std::to_string(c.framing.baud) + " baud";
    case PortKind::USB: {
        const std::filesystem::path node = TargetNode(c);
        return node.empty() ? std::string("USB printer (none found)") : "USB printer " + node.string();
    }
    case PortKind::NET:
        return FormatIpv4(c.printerAddress) + ":" + std::to_string(c.printerPort);
    }
    return {};
}

std::string DescribeDevice(const PortConfig& c)
{
    switch (c.kind.value_or(PortKind::NET)) {
    case PortKind::LPT:
        return PortName(c.parallelName, TargetNode(c));
    case PortKind::COM:
        return PortName(c.serialName, TargetNode(c));
    case PortKind::USB:
    case PortKind::NET:
        break;
    }
    return DescribeTarget(c);
}

int RunPrinterJob(const Arguments& args, const Job& job)
{
    return RunPrinterJob(ResolveLink(args), args, job);
}

std::string FailureReason(const PortConfig& config, const LinkResult& result)
{
    std::string reason = DescribeResult(result);
    if (config.kind == PortKind::NET && config.outputFile.empty() &&
        (result.status == LinkStatus::TimedOut || result.status == LinkStatus::Refused) && result.error != 0)
        reason += " (3 attempts, " + std::to_string(config.connectTimeout.count() / 1000) + " s each)";
    return reason;
}

LinkResult RunLinkJob(const EffectiveLink& link, const Arguments& args, const Job& job)
{
    const PortConfig& c = link.config;
    if (c.kind == PortKind::NET && c.outputFile.empty() && link.address == ValueSource::Default)
        std::fprintf(stderr, "quorlinctl: printer address %s (default; set it with --address or in Printer.ini)\n",
                     FormatIpv4(c.printerAddress).c_str());
    if (args.Has("--verbose")) {
        std::fprintf(stderr, "quorlinctl: target %s\n", DescribeTarget(c).c_str());
        SetNoticeSink([](const std::string& notice) { std::fprintf(stderr, "quorlinctl: %s\n", notice.c_str()); });
    }
    Link().Configure(link.config);
    LinkResult result;
    {
        LinkWorker worker;
        const StopOnInterrupt interrupt([&worker] { worker.Stop(); });
        result = worker.Exec(job);
    }
    SetNoticeSink(nullptr);
    return result;
}

int RunPrinterJob(const EffectiveLink& link, const Arguments& args, const Job& job, std::string_view target)
{
    const LinkResult result = RunLinkJob(link, args, job);
    std::printf("%s\n", StatusText().c_str());
    std::fflush(stdout);
    if (result)
        return kExitOk;
    ReportFailure(link.config, result, target);
    return kExitFailed;
}

} // namespace quorlin::cli
