#include "link/PrinterLink.h"

#include "console/Log.h"
#include "console/Translate.h"
#include "link/DeviceIo.h"
#include "link/ParallelPort.h"
#include "link/UsbPrinter.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>

namespace quorlin {
namespace {

using std::chrono::milliseconds;

// Pauses of the network branch: the printer needs them between a send and the next command.
constexpr milliseconds kAfterNetSend{25};
constexpr milliseconds kAfterNetFailure{50};

struct LinkState {
    std::recursive_mutex mutex;
    PrinterLink link;
    LinkState() { StartSockets(); }
};

LinkState& State()
{
    static LinkState state;
    return state;
}

struct StatusState {
    std::mutex mutex;
    std::string text;
    std::int64_t sentTotal = 0;
    std::function<void(const std::string&)> sink;
};

StatusState& Status()
{
    static StatusState status;
    return status;
}

std::string T(std::string_view key)
{
    return TranslateU8(key);
}

void Report(std::string text)
{
    SetStatusText(std::move(text));
}

// Adds a successful send to the total and reports it: `prefix` + the count suffix.
void ReportSent(const std::string& prefix, std::size_t length)
{
    StatusState& s = Status();
    const std::lock_guard lock(s.mutex);
    s.sentTotal += static_cast<std::int64_t>(length);
    s.text = prefix + CountSuffix(static_cast<std::int64_t>(length), s.sentTotal);
}

// The reason of a failure goes to the diagnostic log; the user sees the report line only.
void LogFailure(const char* function, const std::string& what)
{
    const int error = errno;
    QUORLIN_LOG(logger::Level::warn, function, "{}: {}", what, std::strerror(error));
}

void Pause(milliseconds time)
{
    std::this_thread::sleep_for(time);
}

bool OpenParallelChannel(PrinterLink& l)
{
    if (l.parallel.valid())
        return true;
    l.parallel = link::OpenParallel(l.parallelName);
    if (l.parallel.valid())
        return true;
    LogFailure("OpenPort", "cannot open parallel port " + l.parallelName);
    Report(l.parallelName + T(" is invalid,Please re-select the parallel port!"));
    return false;
}

bool OpenSerialChannel(PrinterLink& l)
{
    if (l.serial.valid())
        return true;
    l.serial = link::OpenSerial(l.serialName, l.framing);
    if (l.serial.valid())
        return true;
    LogFailure("OpenPort", "cannot open serial port " + l.serialName);
    Report(l.serialName + T(" is invalid,Please re-select the serial port!"));
    return false;
}

bool OpenUsbChannel(PrinterLink& l)
{
    if (l.usbWrite.valid())
        return true;
    l.usbWrite = FindUsbPrinter(UsbAccess::Write);
    if (l.usbWrite.valid())
        return true;
    LogFailure("OpenPort", "cannot open a USB printer");
    Report(T("USB：Failed to open and re-plug the USB or power-on!"));
    return false;
}

bool OpenNetChannel(PrinterLink& l)
{
    if (l.addressSource)
        if (const auto address = l.addressSource())
            l.printerAddress.address = *address;
    if (l.printerSocket.IsOpen())
        return true;
    const int result = l.printerSocket.Connect(l.printerAddress, l.connectTimeout);
    if (result == kConnectOk) {
        Report(T("Network connection successfully!"));
        return true;
    }
    QUORLIN_LOG(logger::Level::warn, "OpenPort", "connecting to {}:{} failed ({})",
                FormatIpv4(l.printerAddress.address), l.printerAddress.port, result);
    Report(T("Network connection failed! If to confirm the current printer IP is correct, the cable interface "
             "connected, and restart the printer after the connection fails, you can try to increase timeout"));
    return false;
}

bool SendToFile(const PrinterLink& l, const std::uint8_t* data, std::size_t length)
{
    link::UniqueFd fd(::open(l.outputFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    const std::string name = l.outputFile.string();
    if (!fd.valid() || !link::WriteBlock(fd.get(), data, length, link::kNoTotalLimit, milliseconds(10000))) {
        Report(name + T(" write data failed!"));
        return false;
    }
    ReportSent(name + T(" write data successfully!"), length);
    return true;
}

bool SendParallel(PrinterLink& l, const std::uint8_t* data, std::size_t length)
{
    if (!link::WriteParallel(l.parallel.get(), data, length)) {
        LogFailure("SendData", "write to parallel port " + l.parallelName);
        Report(l.parallelName + T(" send data failed!,please detect connection!"));
        return false; // the port stays open: the next send tries the same handle
    }
    ReportSent(l.parallelName + T(" send data successfully!"), length);
    return true;
}

bool SendSerial(PrinterLink& l, const std::uint8_t* data, std::size_t length)
{
    if (!link::WriteSerial(l.serial.get(), data, length, l.framing.baud)) {
        LogFailure("SendData", "write to serial port " + l.serialName);
        Report(l.serialName + T(" send data failed!"));
        l.serial.reset();
        return false;
    }
    ReportSent(l.serialName + T(" has been sent the data,if the printer is no action,please detect connection!"),
               length);
    return true;
}

bool SendUsb(PrinterLink& l, const std::uint8_t* data, std::size_t length)
{
    link::Purge(l.usbWrite.get());
    const milliseconds total(static_cast<long long>(length) + 2000);
    if (!link::WriteBlock(l.usbWrite.get(), data, length, total, total)) {
        LogFailure("SendData", "write to the USB printer");
        Report(T("USB：send data failed!"));
        l.usbWrite.reset();
        return false;
    }
    ReportSent(T("USB：send data successfully!"), length);
    return true;
}

// One resend after a reconnection; its outcome does not change the result, and the report stays
// the failure so that a failed send is never shown as a success.
bool SendNet(PrinterLink& l, const std::uint8_t* data, std::size_t length)
{
    if (l.printerSocket.SendBytes(data, length) < 0) {
        LogFailure("SendData", "send to the network printer");
        l.printerSocket.Close();
        const std::string failed = T("Network send data failed");
        Report(failed);
        Pause(kAfterNetFailure);
        if (OpenNetChannel(l)) {
            l.printerSocket.SendBytes(data, length);
            Report(failed);
        }
        Pause(kAfterNetSend);
        return false;
    }
    ReportSent(T("Network send data successfully"), length);
    Pause(kAfterNetSend);
    return true;
}

int ReadSerial(PrinterLink& l, std::uint8_t* buffer, std::size_t capacity)
{
    if (!l.serial.valid())
        return 0;
    const long n = link::ReadWithin(l.serial.get(), buffer, capacity, link::ReadTimeoutFor(capacity));
    if (n < 0) {
        l.serial.reset();
        return 0;
    }
    return static_cast<int>(n);
}

int ReadUsb(PrinterLink& l, std::uint8_t* buffer, std::size_t capacity)
{
    const long n =
        l.usbRead.valid() ? link::ReadWithin(l.usbRead.get(), buffer, capacity, link::ReadTimeoutFor(capacity)) : -1;
    if (n < 0) {
        l.usbRead.reset();
        l.usbWrite.reset();
        return 0;
    }
    return static_cast<int>(n);
}

int ReadNet(PrinterLink& l, std::uint8_t* buffer, std::size_t capacity)
{
    const long n = l.printerSocket.ReceiveBytes(buffer, capacity);
    if (n < 0) {
        l.printerSocket.Close();
        Pause(kAfterNetFailure);
        Pause(kAfterNetSend);
        return 0;
    }
    Pause(kAfterNetSend);
    return static_cast<int>(n);
}

} // namespace

PrinterLink& Link()
{
    return State().link;
}

std::unique_lock<std::recursive_mutex> LockLink()
{
    return std::unique_lock(State().mutex);
}

bool OpenPort()
{
    const auto lock = LockLink();
    PrinterLink& l = Link();
    if (!l.outputFile.empty())
        return true;
    switch (l.kind) {
    case PortKind::LPT:
        return OpenParallelChannel(l);
    case PortKind::COM:
        return OpenSerialChannel(l);
    case PortKind::USB:
        return OpenUsbChannel(l);
    case PortKind::NET:
        return OpenNetChannel(l);
    }
    return false;
}

void ClosePorts()
{
    const auto lock = LockLink();
    PrinterLink& l = Link();
    l.parallel.reset();
    l.serial.reset();
    l.usbWrite.reset();
    l.printerSocket.Close();
}

void CloseCurrentPort()
{
    const auto lock = LockLink();
    PrinterLink& l = Link();
    switch (l.kind) {
    case PortKind::LPT:
        break;
    case PortKind::COM:
        l.serial.reset();
        break;
    case PortKind::USB:
        l.usbWrite.reset();
        break;
    case PortKind::NET:
        l.printerSocket.Close();
        Pause(kAfterNetFailure);
        Pause(kAfterNetSend);
        break;
    }
}

void CloseSocket()
{
    const auto lock = LockLink();
    Link().printerSocket.Close();
}

void SelectPortKind(PortKind kind)
{
    static constexpr std::array<const char*, 4> kKindTexts{"LPT:", "COM:", "USB:", "NET:"};
    std::function<void(const std::string&)> sink;
    {
        const auto lock = LockLink();
        ClosePorts();
        Link().kind = kind;
        const std::lock_guard statusLock(Status().mutex);
        sink = Status().sink;
    }
    const auto index = static_cast<std::size_t>(kind);
    if (sink && index < kKindTexts.size())
        sink(kKindTexts[index]);
}

bool SendData(const std::uint8_t* data, std::size_t length)
{
    const auto lock = LockLink();
    if (!OpenPort())
        return false;
    PrinterLink& l = Link();
    if (!l.outputFile.empty())
        return SendToFile(l, data, length);
    switch (l.kind) {
    case PortKind::LPT:
        return SendParallel(l, data, length);
    case PortKind::COM:
        return SendSerial(l, data, length);
    case PortKind::USB:
        return SendUsb(l, data, length);
    case PortKind::NET:
        return SendNet(l, data, length);
    }
    return false;
}

bool SendData(std::string_view bytes)
{
    return SendData(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

int ReadReply(std::uint8_t* buffer, std::size_t capacity)
{
    const auto lock = LockLink();
    PrinterLink& l = Link();
    if (!l.outputFile.empty())
        return 0;
    switch (l.kind) {
    case PortKind::LPT:
        return 0;
    case PortKind::COM:
        return ReadSerial(l, buffer, capacity);
    case PortKind::USB:
        return ReadUsb(l, buffer, capacity);
    case PortKind::NET:
        return ReadNet(l, buffer, capacity);
    }
    return 0;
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

void ShowStatus()
{
    std::function<void(const std::string&)> sink;
    std::string text;
    {
        const std::lock_guard lock(Status().mutex);
        sink = Status().sink;
        text = Status().text;
    }
    if (sink)
        sink(text);
}

void SetStatusSink(std::function<void(const std::string&)> sink)
{
    const std::lock_guard lock(Status().mutex);
    Status().sink = std::move(sink);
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

bool ChooseParallelPort(std::string name)
{
    const auto lock = LockLink();
    PrinterLink& l = Link();
    l.parallel.reset();
    l.parallelName = std::move(name);
    if (!OpenParallelChannel(l))
        return false;
    Report(T("Open") + " " + l.parallelName + " " + T("Successfully!"));
    return true;
}

void ChooseSerialPort(std::string name)
{
    const auto lock = LockLink();
    PrinterLink& l = Link();
    l.serial.reset();
    l.serialName = std::move(name);
    Report(T("Serial Port: ") + l.serialName);
}

int BaudRateForEntry(int entry)
{
    static constexpr std::array<int, 8> kRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return entry >= 0 && entry < static_cast<int>(kRates.size()) ? kRates[static_cast<std::size_t>(entry)] : 128000;
}

void ChooseBaudRate(int baud)
{
    const auto lock = LockLink();
    PrinterLink& l = Link();
    l.framing.baud = baud;
    if (l.serial.valid())
        link::SetSerialSpeed(l.serial.get(), baud);
    std::string text = T("BaudRate=%d");
    if (const auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(baud));
    Report(std::move(text));
}

void ChooseFlowControl(FlowEntry entry)
{
    const auto lock = LockLink();
    if (Link().serial.valid())
        link::ApplySerialFlow(Link().serial.get(), entry);
}

bool OpenUsbReader()
{
    const auto lock = LockLink();
    PrinterLink& l = Link();
    if (l.usbRead.valid())
        return true;
    // usblp takes one open per device: while the write handle holds it, read through a copy.
    if (l.usbWrite.valid())
        l.usbRead.reset(::fcntl(l.usbWrite.get(), F_DUPFD_CLOEXEC, 0));
    else
        l.usbRead = FindUsbPrinter(UsbAccess::Read);
    return l.usbRead.valid();
}

void UsbPrinterArrived()
{
    {
        const auto lock = LockLink();
        PrinterLink& l = Link();
        l.usbWrite.reset(); // the device we held may be the one that came back
        l.usbWrite = FindUsbPrinter(UsbAccess::Write);
        Report(l.usbWrite.valid() ? T("Detection to a USB printer, open the success!")
                                  : T("Failed to open USB printer and re-plug the USB or power!"));
    }
    ShowStatus();
}

void UsbPrinterRemoved()
{
    {
        const auto lock = LockLink();
        Link().usbWrite.reset();
        Report(T("USB printer is removed from the computer!"));
    }
    ShowStatus();
}

} // namespace quorlin
