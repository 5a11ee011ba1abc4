#include "link/PrinterLink.h"

#include "console/Log.h"
#include "console/Translate.h"
#include "link/DeviceIo.h"
#include "link/NetFailure.h"
#include "link/ParallelPort.h"
#include "link/UsbPrinter.h"

#include <array>
#include <cerrno>
#include <fcntl.h>

namespace quorlin {
namespace {

using std::chrono::milliseconds;

// Pauses of the network branch: the printer needs them between a send and the next command.
constexpr milliseconds kAfterNetSend{25};
constexpr milliseconds kAfterNetFailure{50};
// Longest a network or USB printer may take nothing (or acknowledge nothing) before the send
// fails; a slow printer that keeps taking bytes never runs into it.
constexpr milliseconds kSendStall{10000};
constexpr milliseconds kFileStall{10000};

std::string T(std::string_view key)
{
    return TranslateU8(key);
}

struct StatusState {
    std::mutex mutex;
    std::string text;
    std::int64_t sentTotal = 0;
    std::function<void(const std::string&)> sink;
    std::function<void(const std::string&)> noticeSink;
};

StatusState& Status()
{
    static StatusState status;
    return status;
}

void Report(std::string text)
{
    SetStatusText(std::move(text));
}

// Adds bytes the printer acknowledged to the total.
void AddSent(std::uint64_t length)
{
    const std::lock_guard lock(Status().mutex);
    Status().sentTotal += static_cast<std::int64_t>(length);
}

// Adds a successful send to the total and reports it: `prefix` + the count suffix.
void ReportSent(const std::string& prefix, std::uint64_t length)
{
    StatusState& s = Status();
    const std::lock_guard lock(s.mutex);
    s.sentTotal += static_cast<std::int64_t>(length);
    s.text = prefix + CountSuffix(static_cast<std::int64_t>(length), s.sentTotal);
}

// The reason of a failure goes to the diagnostic log; the report line stays the design's.
LinkResult Failed(const char* function, const std::string& what, int error)
{
    const LinkResult result = LinkResult::FromErrno(error != 0 ? error : EIO);
    QUORLIN_LOG(logger::Level::warn, function, "{}: {} ({})", what, DescribeResult(result),
                LinkStatusName(result.status));
    return result;
}

// A report that names the holder when another program has the port.
std::string WithBusyNote(std::string report, const LinkResult& result)
{
    if (result.status == LinkStatus::Busy)
        report += " (" + T("the port is held by another program") + ")";
    return report;
}

std::string Endpoint(std::uint32_t address, std::uint16_t port)
{
    return FormatIpv4(address) + ":" + std::to_string(port);
}

} // namespace

std::string NetFailure(std::uint32_t address, std::uint16_t port, const LinkResult& result)
{
    return Endpoint(address, port) + ": " + DescribeResult(result);
}

std::string WithReason(const std::string& report, const std::string& reason)
{
    return reason.empty() ? report : report + " (" + reason + ")";
}

namespace {

// Hands every piece of `source` to `write`; false with errno set when a piece cannot be read or
// written.
template <typename Write> bool WritePieces(ByteSource& source, const SendProgress& progress, Write&& write)
{
    std::uint64_t done = 0;
    for (;;) {
        const auto piece = source.Next();
        if (!piece)
            return false;
        if (piece->empty())
            return true;
        if (!write(*piece))
            return false;
        done += piece->size();
        if (progress)
            progress(done, source.Size());
    }
}

bool WriteDevice(int fd, std::span<const std::uint8_t> piece, milliseconds total, milliseconds stall,
                 const StopToken& stop)
{
    return link::WriteBlock(fd, piece.data(), piece.size(), total, stall, &stop);
}

} // namespace

struct PrinterLink::Channels {
    PortConfig config;
    link::UniqueFd parallel;
    link::SerialLine serial;
    // The writer and the reply reader share one open of the USB device.
    std::shared_ptr<link::UniqueFd> usbWrite;
    std::shared_ptr<link::UniqueFd> usbRead;
    TcpConnection socket;

    LinkResult OpenParallel()
    {
        if (parallel.valid())
            return LinkResult::Success();
        parallel = link::OpenParallel(config.parallelName);
        if (parallel.valid())
            return LinkResult::Success();
        const LinkResult failure = Failed("OpenPort", "cannot open parallel port " + config.parallelName, errno);
        Report(WithBusyNote(config.parallelName + T(" is invalid,Please re-select the parallel port!"), failure));
        return failure;
    }

    LinkResult OpenSerial()
    {
        if (serial.valid())
            return LinkResult::Success();
        serial = link::OpenSerial(config.serialName, config.framing);
        if (serial.valid())
            return LinkResult::Success();
        const LinkResult failure = Failed("OpenPort", "cannot open serial port " + config.serialName, errno);
        Report(WithBusyNote(config.serialName + T(" is invalid,Please re-select the serial port!"), failure));
        return failure;
    }

    // The reader's open serves the writer too while it is still the first printer's.
    bool OpenUsbWriter()
    {
        if (!config.usbNode.empty()) {
            if (auto fd = link::OpenExclusive(config.usbNode, O_RDWR); fd.valid())
                usbWrite = std::make_shared<link::UniqueFd>(std::move(fd));
            return usbWrite != nullptr;
        }
        if (usbRead && usbRead->valid() && IsFirstUsbPrinter(usbRead->get()))
            usbWrite = usbRead;
        else if (auto fd = FindUsbPrinter(UsbAccess::Write); fd.valid())
            usbWrite = std::make_shared<link::UniqueFd>(std::move(fd));
        return usbWrite != nullptr;
    }

    LinkResult OpenUsb()
    {
        if (usbWrite)
            return LinkResult::Success();
        if (OpenUsbWriter())
            return LinkResult::Success();
        const LinkResult failure = Failed("OpenPort", "cannot open a USB printer", errno);
        Report(WithBusyNote(T("USB：Failed to open and re-plug the USB or power-on!"), failure));
        return failure;
    }

    LinkResult OpenNet(const StopToken& stop)
    {
        if (socket.IsOpen())
            return LinkResult::Success();
        const std::uint32_t address = config.printerAddress;
        int result = kConnectFailed;
        int error = EADDRNOTAVAIL;
        // Linux takes 0.0.0.0 for this computer and the broadcast address for everyone: print
        // data must never go to either.
        if (address != 0 && address != 0xFFFFFFFFu) {
            const std::string target = Endpoint(address, config.printerPort);
            result = socket.Connect({address, config.printerPort}, config.connectTimeout, &stop, [&](int attempt) {
                ShowNotice(TranslateFormat("Connecting to %s ... (%d/3)", target, attempt));
                QUORLIN_LOG(logger::Level::info, "OpenPort", "connecting to {}, attempt {} of 3", target, attempt);
            });
            error = socket.LastError();
        }
        if (result == kConnectOk) {
            Report(T("Network connection successfully!"));
            return LinkResult::Success();
        }
        const LinkResult failure =
            Failed("OpenPort", "connecting to " + Endpoint(address, config.printerPort) + " failed", error);
        if (failure.status == LinkStatus::Cancelled)
            Report(T("Stopped while connecting to") + " " + Endpoint(address, config.printerPort));
        else
            Report(WithReason(T("Network connection failed! If to confirm the current printer IP is correct, the cable "
                                "interface connected, and restart the printer after the connection fails, you can try "
                                "to increase timeout"),
                              NetFailure(address, config.printerPort, failure)));
        return failure;
    }

    void CloseAll()
    {
        parallel.reset();
        serial.reset();
        usbWrite.reset();
        socket.Close();
    }
};

PrinterLink::PrinterLink() : m_channels(std::make_unique<Channels>())
{
    StartSockets();
}

PrinterLink::~PrinterLink() = default;

void PrinterLink::Configure(const PortConfig& config)
{
    const auto lock = Session();
    Channels& c = *m_channels;
    const PortConfig& old = c.config;
    if (config.parallelName != old.parallelName)
        c.parallel.reset();
    if (config.serialName != old.serialName)
        c.serial.reset(); // new framing takes effect at the next open, as on a real port dialog
    if (config.usbNode != old.usbNode) {
        c.usbWrite.reset();
        c.usbRead.reset();
    }
    if (config.printerAddress != old.printerAddress || config.printerPort != old.printerPort ||
        config.connectTimeout != old.connectTimeout)
        c.socket.Close();
    c.config = config;
}

PortConfig PrinterLink::Config() const
{
    const std::lock_guard lock(m_mutex);
    return m_channels->config;
}

std::unique_lock<std::recursive_mutex> PrinterLink::Session()
{
    return std::unique_lock(m_mutex);
}

void PrinterLink::Stop()
{
    m_stop.Request();
}

void PrinterLink::ClearStop()
{
    m_stop.Reset();
}

bool PrinterLink::StopRequested() const
{
    return m_stop.Requested();
}

LinkResult PrinterLink::OpenPort()
{
    const auto lock = Session();
    Channels& c = *m_channels;
    if (!c.config.outputFile.empty())
        return LinkResult::Success();
    if (!c.config.kind)
        return LinkResult::Failure(LinkStatus::NotOpen);
    switch (*c.config.kind) {
    case PortKind::LPT:
        return c.OpenParallel();
    case PortKind::COM:
        return c.OpenSerial();
    case PortKind::USB:
        return c.OpenUsb();
    case PortKind::NET:
        return c.OpenNet(m_stop);
    }
    return LinkResult::Failure(LinkStatus::NotOpen);
}

void PrinterLink::ClosePorts()
{
    const auto lock = Session();
    m_channels->CloseAll();
}

void PrinterLink::CloseCurrentPort()
{
    const auto lock = Session();
    Channels& c = *m_channels;
    switch (c.config.kind.value_or(PortKind::LPT)) {
    case PortKind::LPT:
        break;
    case PortKind::COM:
        c.serial.reset();
        break;
    case PortKind::USB:
        c.usbWrite.reset();
        break;
    case PortKind::NET:
        c.socket.Close();
        m_stop.Pause(kAfterNetFailure);
        m_stop.Pause(kAfterNetSend);
        break;
    }
}

void PrinterLink::CloseSocket()
{
    const auto lock = Session();
    m_channels->socket.Close();
}

LinkResult PrinterLink::ReconnectSocket()
{
    const auto lock = Session();
    m_channels->socket.Close();
    return m_channels->OpenNet(m_stop);
}

void PrinterLink::CloseSerial()
{
    const auto lock = Session();
    m_channels->serial.reset();
}

void PrinterLink::SelectPortKind(std::optional<PortKind> kind)
{
    const auto lock = Session();
    m_channels->CloseAll();
    m_channels->config.kind = kind;
}

bool PrinterLink::IsOpen(PortKind kind) const
{
    const std::lock_guard lock(m_mutex);
    const Channels& c = *m_channels;
    switch (kind) {
    case PortKind::LPT:
        return c.parallel.valid();
    case PortKind::COM:
        return c.serial.valid();
    case PortKind::USB:
        return c.usbWrite != nullptr;
    case PortKind::NET:
        return c.socket.IsOpen();
    }
    return false;
}

LinkResult PrinterLink::SendData(std::span<const std::uint8_t> bytes, Resend resend)
{
    MemorySource source(bytes);
    return SendData(source, {}, resend);
}

LinkResult PrinterLink::SendData(std::string_view bytes)
{
    return SendData(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

LinkResult PrinterLink::SendData(ByteSource& source, const SendProgress& progress, Resend resend)
{
    const auto lock = Session();
    if (const LinkResult open = OpenPort(); !open)
        return open;
    return SendLocked(source, progress, resend);
}

namespace {

// A stopped send reports that the printer may have part of the block.
std::string StoppedReport(const std::string& port)
{
    return port + ": " + T("stopped before all data was sent");
}

LinkResult SendToFile(const std::filesystem::path& file, ByteSource& source, const SendProgress& progress,
                      const StopToken& stop)
{
    const std::string name = file.string();
    link::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644));
    const bool written = fd.valid() && WritePieces(source, progress, [&](auto piece) {
                             return WriteDevice(fd.get(), piece, link::kNoTotalLimit, kFileStall, stop);
                         });
    if (!written) {
        const LinkResult failure = Failed("SendData", "write to " + name, errno);
        Report(name + T(" write data failed!"));
        return failure;
    }
    ReportSent(name + T(" write data successfully!"), source.Size());
    return LinkResult::Success(source.Size());
}

} // namespace

LinkResult PrinterLink::SendLocked(ByteSource& source, const SendProgress& progress, Resend resend)
{
    Channels& c = *m_channels;
    const std::uint64_t length = source.Size();
    if (!c.config.outputFile.empty())
        return SendToFile(c.config.outputFile, source, progress, m_stop);

    const auto sendPieces = [&](int fd, milliseconds total, milliseconds stall) {
        link::Purge(fd);
        const auto deadline = std::chrono::steady_clock::now() + total;
        return WritePieces(source, progress, [&](auto piece) {
            const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
            return WriteDevice(fd, piece, std::max(left, milliseconds(0)), std::min(stall, left), m_stop);
        });
    };

    switch (*c.config.kind) {
    case PortKind::LPT: {
        const milliseconds limit = link::ParallelWriteLimit(length);
        if (!sendPieces(c.parallel.get(), limit, limit)) {
            const LinkResult failure = Failed("SendData", "write to parallel port " + c.config.parallelName, errno);
            Report(failure.status == LinkStatus::Cancelled
                       ? StoppedReport(c.config.parallelName)
                       : c.config.parallelName + T(" send data failed!,please detect connection!"));
            return failure; // the port stays open: the next send tries the same handle
        }
        ReportSent(c.config.parallelName + T(" send data successfully!"), length);
        return LinkResult::Success(length);
    }
    case PortKind::COM: {
        const milliseconds stall = link::SerialStallLimit(c.config.framing.baud);
        if (!sendPieces(c.serial.get(), link::kNoTotalLimit, stall) ||
            !link::DrainSerial(c.serial.get(), stall, &m_stop)) {
            const LinkResult failure = Failed("SendData", "write to serial port " + c.config.serialName, errno);
            Report(failure.status == LinkStatus::Cancelled ? StoppedReport(c.config.serialName)
                                                           : c.config.serialName + T(" send data failed!"));
            c.serial.reset();
            return failure;
        }
        ReportSent(c.config.serialName +
                       T(" has been sent the data,if the printer is no action,please detect connection!"),
                   length);
        return LinkResult::Success(length);
    }
    case PortKind::USB: {
        // No total limit: a slow printer may take a long block for a long time, as long as it
        // keeps taking bytes.
        if (!sendPieces(c.usbWrite->get(), link::kNoTotalLimit, kSendStall)) {
            const LinkResult failure = Failed("SendData", "write to the USB printer", errno);
            Report(failure.status == LinkStatus::Cancelled ? StoppedReport("USB") : T("USB：send data failed!"));
            c.usbWrite.reset();
            return failure;
        }
        ReportSent(T("USB：send data successfully!"), length);
        return LinkResult::Success(length);
    }
    case PortKind::NET:
        break;
    }

    // A block counts as sent once the printer has acknowledged it and has not reset the
    // connection within the pause that follows every network send. The errno, 0 on success.
    const auto sendOnce = [&]() -> int {
        if (!WritePieces(source, progress,
                         [&](auto piece) { return c.socket.SendBytes(piece.data(), piece.size(), &m_stop) >= 0; }))
            return errno;
        if (!c.socket.WaitAcknowledged(kSendStall, &m_stop))
            return errno;
        if (!m_stop.Pause(kAfterNetSend))
            return ECANCELED;
        return c.socket.PendingError();
    };
    const int error = sendOnce();
    if (error == 0) {
        ReportSent(T("Network send data successfully"), length);
        return LinkResult::Success(length);
    }
    const LinkResult failure = Failed(
        "SendData", "send to the network printer " + Endpoint(c.config.printerAddress, c.config.printerPort), error);
    c.socket.Close();
    if (failure.status == LinkStatus::Cancelled) {
        Report(StoppedReport(T("Network")));
        return failure;
    }
    // One reconnection and one resend; its outcome does not change the result, and the report
    // stays the failure so that a failed send is never shown as a success. What the printer
    // acknowledged of the resend still counts in the total, as it did arrive.
    const std::string failed = T("Network send data failed");
    Report(failed);
    m_stop.Pause(kAfterNetFailure);
    if (resend == Resend::Never)
        return failure;
    if (c.OpenNet(m_stop) && source.Rewind()) {
        if (sendOnce() == 0)
            AddSent(length);
        Report(failed);
    }
    m_stop.Pause(kAfterNetSend);
    return failure;
}

LinkResult PrinterLink::ReadReply(std::uint8_t* buffer, std::size_t capacity, milliseconds wait)
{
    const auto lock = Session();
    Channels& c = *m_channels;
    if (!c.config.outputFile.empty())
        return LinkResult::Success(0);
    if (!c.config.kind)
        return LinkResult::Failure(LinkStatus::NotOpen);
    const auto readDevice = [&](int fd) {
        return link::ReadWithin(fd, buffer, capacity, std::max(link::ReadTimeoutFor(capacity), wait), &m_stop);
    };
    switch (*c.config.kind) {
    case PortKind::LPT:
        return LinkResult::Failure(LinkStatus::NotOpen, EOPNOTSUPP); // a parallel port carries no replies
    case PortKind::COM: {
        if (!c.serial.valid())
            return LinkResult::Failure(LinkStatus::NotOpen);
        const long n = readDevice(c.serial.get());
        if (n >= 0)
            return LinkResult::Success(static_cast<std::size_t>(n));
        const LinkResult failure = Failed("ReadReply", "read from serial port " + c.config.serialName, errno);
        c.serial.reset();
        return failure;
    }
    case PortKind::USB: {
        const long n = c.usbRead ? readDevice(c.usbRead->get()) : -1;
        if (n >= 0)
            return LinkResult::Success(static_cast<std::size_t>(n));
        const LinkResult failure = c.usbRead ? Failed("ReadReply", "read from the USB printer", errno)
                                             : LinkResult::Failure(LinkStatus::NotOpen);
        c.usbRead.reset();
        c.usbWrite.reset();
        return failure;
    }
    case PortKind::NET:
        break;
    }
    if (!c.socket.IsOpen())
        return LinkResult::Failure(LinkStatus::NotOpen);
    if (wait.count() > 0 && c.socket.WaitReadable(wait, &m_stop) < 0 && errno == ECANCELED)
        return LinkResult::Failure(LinkStatus::Cancelled, ECANCELED);
    const long n = c.socket.ReceiveBytes(buffer, capacity);
    if (n > 0) {
        m_stop.Pause(kAfterNetSend);
        return LinkResult::Success(static_cast<std::size_t>(n));
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return LinkResult::Success(0);
    const LinkResult failure = Failed(
        "ReadReply", "receive from the network printer " + Endpoint(c.config.printerAddress, c.config.printerPort),
        n == 0 ? ECONNRESET : errno);
    c.socket.Close();
    m_stop.Pause(kAfterNetFailure);
    m_stop.Pause(kAfterNetSend);
    return failure;
}

LinkResult PrinterLink::ChooseParallelPort(std::string name)
{
    const auto lock = Session();
    Channels& c = *m_channels;
    c.parallel.reset();
    c.config.parallelName = std::move(name);
    const LinkResult open = c.OpenParallel();
    if (open)
        Report(T("Open") + " " + c.config.parallelName + " " + T("Successfully!"));
    return open;
}

void PrinterLink::ChooseSerialPort(std::string name)
{
    const auto lock = Session();
    Channels& c = *m_channels;
    c.serial.reset();
    c.config.serialName = std::move(name);
    Report(T("Serial Port: ") + c.config.serialName);
}

void PrinterLink::ChooseBaudRate(int baud)
{
    const auto lock = Session();
    Channels& c = *m_channels;
    c.config.framing.baud = baud;
    if (c.serial.valid())
        link::SetSerialSpeed(c.serial.get(), baud);
    std::string text = T("BaudRate=%d");
    if (const auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(baud));
    Report(std::move(text));
}

void PrinterLink::ChooseFlowControl(FlowEntry entry)
{
    const auto lock = Session();
    Channels& c = *m_channels;
    if (c.serial.valid())
        link::ApplySerialFlow(c.serial.get(), entry);
}

LinkResult PrinterLink::OpenUsbReader()
{
    const auto lock = Session();
    Channels& c = *m_channels;
    if (c.usbRead)
        return LinkResult::Success();
    if (c.usbWrite || (!c.config.usbNode.empty() && c.OpenUsbWriter())) {
        c.usbRead = c.usbWrite;
        return LinkResult::Success();
    }
    if (!c.config.usbNode.empty())
        return Failed("OpenUsbReader", "cannot open " + c.config.usbNode.string(), errno);
    if (auto fd = FindUsbPrinter(UsbAccess::Read); fd.valid()) {
        c.usbRead = std::make_shared<link::UniqueFd>(std::move(fd));
        return LinkResult::Success();
    }
    return Failed("OpenUsbReader", "cannot open a USB printer for replies", errno);
}

void PrinterLink::CloseUsbReader()
{
    const auto lock = Session();
    m_channels->usbRead.reset();
}

bool PrinterLink::IsUsbReaderOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_channels->usbRead != nullptr;
}

link::UniqueFd PrinterLink::DuplicateUsbReader() const
{
    const std::lock_guard lock(m_mutex);
    const auto& reader = m_channels->usbRead;
    if (!reader || !reader->valid())
        return {};
    return link::UniqueFd(::fcntl(reader->get(), F_DUPFD_CLOEXEC, 0));
}

void PrinterLink::OpenUsbAtStart()
{
    const auto lock = Session();
    if (!m_channels->usbWrite)
        m_channels->OpenUsbWriter();
}

void PrinterLink::UsbPrinterArrived()
{
    {
        const auto lock = Session();
        Channels& c = *m_channels;
        c.usbWrite.reset(); // the device we held may be the one that came back
        Report(c.OpenUsbWriter() ? T("Detection to a USB printer, open the success!")
                                 : T("Failed to open USB printer and re-plug the USB or power!"));
    }
    ShowStatus();
}

void PrinterLink::UsbPrinterRemoved()
{
    {
        const auto lock = Session();
        m_channels->usbWrite.reset();
        Report(T("USB printer is removed from the computer!"));
    }
    ShowStatus();
}

PrinterLink& Link()
{
    static PrinterLink link;
    return link;
}

LinkResult SendData(std::string_view bytes)
{
    return Link().SendData(bytes);
}

LinkResult SendData(std::span<const std::uint8_t> bytes)
{
    return Link().SendData(bytes);
}

LinkResult ReadReply(std::uint8_t* buffer, std::size_t capacity, milliseconds wait)
{
    return Link().ReadReply(buffer, capacity, wait);
}

LinkResult OpenPort()
{
    return Link().OpenPort();
}

void ClosePorts()
{
    Link().ClosePorts();
}

void CloseCurrentPort()
{
    Link().CloseCurrentPort();
}

void CloseSocket()
{
    Link().CloseSocket();
}

int BaudRateForEntry(int entry)
{
    static constexpr std::array<int, 8> kRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return entry >= 0 && entry < static_cast<int>(kRates.size()) ? kRates[static_cast<std::size_t>(entry)] : 128000;
}

std::string StatusText()
{
    const std::lock_guard lock(Status().mutex);
    return Status().text;
}

void SetStatusText(std::string text)
{
    const std::lock_guard lock(Status().mutex);
    Status().text = std::move(text);
}

std::int64_t SentTotal()
{
    const std::lock_guard lock(Status().mutex);
    return Status().sentTotal;
}

void ResetSentTotal()
{
    const std::lock_guard lock(Status().mutex);
    Status().sentTotal = 0;
}

using Sink = std::function<void(const std::string&)>;

// Hands `text` (StatusText when none is given) to one of the sinks; the sink runs outside the lock.
static void Show(Sink StatusState::*which, const std::optional<std::string>& text)
{
    Sink sink;
    std::string line;
    {
        const std::lock_guard lock(Status().mutex);
        sink = Status().*which;
        line = text.value_or(Status().text);
    }
    if (sink)
        sink(line);
}

void ShowStatus()
{
    Show(&StatusState::sink, std::nullopt);
}

void SetStatusSink(Sink sink)
{
    const std::lock_guard lock(Status().mutex);
    Status().sink = std::move(sink);
}

void ShowNotice(const std::string& text)
{
    Show(&StatusState::noticeSink, text);
}

void SetNoticeSink(Sink sink)
{
    const std::lock_guard lock(Status().mutex);
    Status().noticeSink = std::move(sink);
}

std::string CountSuffix(std::int64_t sent, std::int64_t total)
{
    // Filled by hand rather than by printf: the format comes from a translation file.
    std::string text = T(" current sended:%d bytes,total sended:%d bytes ");
    std::size_t from = 0;
    for (const std::int64_t value : {sent, total}) {
        const auto at = text.find("%d", from);
        if (at == std::string::npos)
            break;
        const std::string number = std::to_string(value);
        text.replace(at, 2, number);
        from = at + number.size();
    }
    return text;
}

} // namespace quorlin
