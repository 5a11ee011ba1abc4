#include "cli/LinkOptions.h"

#include "cli/Interrupt.h"
#include "cli/PreviewOutput.h"
#include "console/MainSettings.h"
#include "console/Paths.h"
#include "console/Settings.h"
#include "link/DeviceIo.h"
#include "link/PortInventory.h"
#include "link/UniqueFd.h"
#include "link/UsbPrinter.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace quorlin::cli {
namespace {

constexpr std::array<std::string_view, 4> kPortNames{"lpt", "com", "usb", "net"};
constexpr std::array<int, 9> kBaudRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 128000};

const std::array<Option, 10> kLinkOptions{{
    {"--port", "lpt|com|usb|net", "port kind"},
    {"--device", "NAME", "parallel or serial port: LPTn, COMn, a name under /dev or a device path"},
    {"--address", "A.B.C.D", "network printer address (TCP port 9100)"},
    {"--baud", "N", "serial speed: 1200 2400 4800 9600 19200 38400 57600 115200 128000"},
    {"--timeout", "SECONDS", "time of one network connection attempt, 1 to 30 (three attempts are made)"},
    {"--output", "FILE", "append the bytes to FILE instead of sending them to a printer"},
    {"--verbose", "", "tell each step on standard error (connection attempts)"},
    {"--preview", "FILE.png", "draw the job into FILE.png as the printer would print it; send nothing"},
    {"--paper", "58|80", "paper of --preview in mm (default: the printer class in Printer.ini)"},
    {"--language", "NAME", "language of --preview: simplified traditional korean japanese english"},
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

// Runs `job` on a link worker of its own with the link configured; Ctrl+C stops it.
LinkResult Execute(const PortConfig& config, const Job& job, const JobCallbacks& callbacks = {})
{
    Link().Configure(config);
    LinkWorker worker;
    const StopOnInterrupt interrupt([&worker] { worker.Stop(); });
    return worker.Exec(job, callbacks);
}

// "3.2 MB of 10.5 MB, 1.1 MB/s, 0:07 left" on standard error, redrawn in place while a send of
// more than 1 MB runs; the send jobs report their progress in bytes.
class ProgressLine {
public:
    static constexpr std::int64_t kShownFrom = 1000000;
    static constexpr auto kRedraw = std::chrono::milliseconds(200);

    explicit ProgressLine(bool terminal) : m_terminal(terminal), m_started(std::chrono::steady_clock::now()) {}

    JobCallbacks Callbacks()
    {
        JobCallbacks callbacks;
        if (m_terminal)
            callbacks.progress = [this](std::int64_t done, std::int64_t total) { Update(done, total); };
        return callbacks;
    }

    // Ends the line (called after the job, on the caller's thread).
    void Finish()
    {
        if (m_shown)
            std::fputc('\n', stderr);
    }

private:
    // Called on the worker thread only.
    void Update(std::int64_t done, std::int64_t total)
    {
        if (total <= kShownFrom)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (m_shown && done < total && now - m_drawn < kRedraw)
            return;
        m_drawn = now;
        m_shown = true;
        const double seconds = std::chrono::duration<double>(now - m_started).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        std::string left = "-:--";
        if (rate > 0) {
            const auto s = static_cast<long long>(static_cast<double>(total - done) / rate + 0.5);
            char text[32];
            std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
            left = text;
        }
        std::fprintf(stderr, "\r\033[Kquorlinctl: %.1f MB of %.1f MB, %.1f MB/s, %s left", done / 1e6, total / 1e6,
                     rate / 1e6, left.c_str());
        std::fflush(stderr);
    }

    bool m_terminal;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_started; // the job's start: the rate includes connecting
    std::chrono::steady_clock::time_point m_drawn;
};

// Deletes the preview's capture file whatever way the preview ends.
struct RemoveOnExit {
    std::filesystem::path file;
    ~RemoveOnExit()
    {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
};

// The job runs as usual, but its bytes land in the capture file; they are then drawn. A job that
// needs replies (a status check, a conversation) gets none and may stop early: the picture then
// shows the bytes up to there.
int RunPreviewJob(const EffectiveLink& link, const Job& job)
{
    const std::filesystem::path& capture = link.config.outputFile;
    std::error_code ec;
    std::filesystem::create_directories(capture.parent_path(), ec);
    // Made empty here and private to the user; the link appends to it.
    if (!link::UniqueFd(::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)).valid()) {
        PrintError("cannot make the preview's capture file " + capture.string() + ": " + std::strerror(errno));
        return kExitFailed;
    }
    const RemoveOnExit cleanup{capture};
    const LinkResult result = Execute(link.config, job);
    std::string error;
    const auto drawn = preview::PreviewFile(capture, {link.previewPaperDots, link.previewLanguage}, error);
    if (!drawn) {
        PrintError("cannot read the preview's capture file " + capture.string() + ": " + error);
        return kExitFailed;
    }
    const int written = WritePreview(*drawn, link.preview);
    if (!result)
        PrintError("the job stopped early (" + DescribeResult(result) +
                   "); the preview shows the bytes it produced up to there");
    return result ? written : kExitFailed;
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
    const auto preview = args.Value("--preview");
    if (preview && args.Has("--output"))
        throw UsageError("--preview and --output cannot be used together");
    if ((args.Has("--paper") || args.Has("--language")) && !preview)
        throw UsageError("--paper and --language are for --preview");
    if (preview)
        CheckPreviewFile(*preview);
    // Bytes that go to a file need no usable printer settings.
    const bool captured = preview || args.Has("--output");
    if (const auto problem = SettingsFileProblem(); problem && !captured)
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
    if (!address && !storedAddress && c.kind == PortKind::NET && !captured)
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
    if (preview) {
        link.preview = *preview;
        const preview::Setup setup = PreviewSetup(args);
        link.previewPaperDots = setup.paperDots;
        link.previewLanguage = setup.language;
        c.outputFile = paths::CacheDir() / ("preview-" + std::to_string(::getpid()) + ".bin");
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
    ProgressLine progress(::isatty(STDERR_FILENO) == 1);
    const LinkResult result = Execute(link.config, job, progress.Callbacks());
    progress.Finish();
    SetNoticeSink(nullptr);
    return result;
}

int RunPrinterJob(const EffectiveLink& link, const Arguments& args, const Job& job, std::string_view target)
{
    if (!link.preview.empty())
        return RunPreviewJob(link, job);
    const LinkResult result = RunLinkJob(link, args, job);
    std::printf("%s\n", StatusText().c_str());
    std::fflush(stdout);
    if (result)
        return kExitOk;
    ReportFailure(link.config, result, target);
    return kExitFailed;
}

} // namespace quorlin::cli
