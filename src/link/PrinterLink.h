#pragma once

#include "link/ByteSource.h"
#include "link/LinkResult.h"
#include "link/SerialPort.h"
#include "link/StopToken.h"
#include "link/TcpConnection.h"
#include "link/UniqueFd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The printer link: one printer at a time over one of four port kinds. Every byte for the
// printer leaves through SendData and every reply comes back through ReadReply; each send leaves
// one report line (UTF-8, in the current interface language) in StatusText, and every operation
// returns a LinkResult that code decides on.
//
// Threads: the link is one object for the whole process (Link()). Its state is private; every
// operation takes the link's lock, so a send never interleaves with a close. Operations block
// their caller until done: the window never calls them itself but runs them as jobs on the link
// worker (LinkWorker.h); the command line runs the same jobs synchronously. A conversation of
// several steps (a command and its reply) holds Session() across them, and nobody else's bytes can
// land in between. Stop() asks the operation in progress to give up at its next wait.
namespace quorlin {

enum class PortKind { LPT = 0, COM = 1, USB = 2, NET = 3 };

inline constexpr std::chrono::milliseconds kDefaultConnectTimeout{1000};

// How the link reaches the printer; Configure takes all of it at once.
struct PortConfig {
    std::optional<PortKind> kind = PortKind::NET; // none: no port kind chosen, every send refuses
    std::string parallelName = "LPT1";            // LPTn or a device path, shown as given in reports
    std::string serialName = "COM1";              // COMn, a device name under /dev or a device path
    SerialFraming framing;
    std::uint32_t printerAddress = 0;         // host order
    std::uint16_t printerPort = kPrinterPort; // printers listen on 9100; test printers may use another
    std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout; // one connection attempt, 1 to 30 s
    // The USB printer-class node to use (/dev/usb/lp1); empty: the first one present.
    std::filesystem::path usbNode;
    // When set, sends append their bytes to this file instead of reaching a printer (the command
    // line's --output); reads then read nothing.
    std::filesystem::path outputFile;
    bool operator==(const PortConfig&) const = default;
};

// Reports progress of a long send: bytes handed over so far and the total.
using SendProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// What a network send does when the printer dropped the connection under a block. Most jobs
// reconnect and send the block once more, as a printer that restarted takes it whole; a
// conversation whose printer must never read a block out of its context (a firmware transfer,
// where it would take the block for commands) leaves the connection closed and fails.
enum class Resend { OnNewConnection, Never };

class PrinterLink {
public:
    PrinterLink();
    ~PrinterLink();
    PrinterLink(const PrinterLink&) = delete;
    PrinterLink& operator=(const PrinterLink&) = delete;

    // Takes the whole port configuration. A channel whose opening parameters changed is closed,
    // so that the next send opens it with the new ones (a new printer address reconnects, a new
    // serial port name opens that port); the selected kind itself changes without closing.
    void Configure(const PortConfig& config);
    PortConfig Config() const;

    // Holds the link for a conversation of several steps; other threads wait until it ends.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> Session();

    // Asks the operation in progress to stop at its next wait or block boundary; it then returns
    // Cancelled. The request stands until ClearStop (the link worker clears it before each job).
    void Stop();
    void ClearStop();
    bool StopRequested() const;
    const StopToken& StopSignal() const { return m_stop; }

    // Makes sure the channel of the selected kind is open. Ok when it is open afterwards (also
    // when it already was, which reports nothing); otherwise the reason is in StatusText.
    LinkResult OpenPort();

    // Closes the parallel, serial, USB write and network channels. The USB reader stays.
    void ClosePorts();
    // Closes the channel of the selected kind only (LPT: nothing; NET: then waits 75 ms).
    void CloseCurrentPort();
    // Closes the printer socket if it is open.
    void CloseSocket();
    // The connection test: closes the printer socket and connects it afresh to the printer
    // address, whatever kind is selected. On success it stays open for the next network send.
    // Reports like the network open does.
    LinkResult ReconnectSocket();
    // Closes the serial line (the port settings dialog changes its framing).
    void CloseSerial();
    // A port-kind button: closes every channel and selects `kind`. The window shows the kind text.
    void SelectPortKind(std::optional<PortKind> kind);
    bool IsOpen(PortKind kind) const;

    // Opens the channel on demand and writes the bytes as one block; reports success with the
    // count suffix, or the failure, in StatusText. A network block counts as sent only once the
    // printer has acknowledged it. Blocks of length 0 are written too and count 0 bytes.
    LinkResult SendData(std::span<const std::uint8_t> bytes, Resend resend = Resend::OnNewConnection);
    LinkResult SendData(std::string_view bytes);
    // The same for bytes read piece by piece (a file of any size in bounded memory); the printer
    // gets the same bytes as from one block. `progress` hears of each piece.
    LinkResult SendData(ByteSource& source, const SendProgress& progress = {}, Resend resend = Resend::OnNewConnection);

    // Reads a reply on the channel the last send used (USB: the reader of OpenUsbReader); never
    // opens a channel. Waits at most `wait` for the first byte (a serial or USB line waits at
    // least 20 ms per byte asked for plus 20 ms). Ok with count 0 means nothing has arrived yet;
    // any other status is a failure, after which the channel is closed.
    LinkResult ReadReply(std::uint8_t* buffer, std::size_t capacity,
                         std::chrono::milliseconds wait = std::chrono::milliseconds(0));

    // The main window's port row.
    // Parallel port chosen: closes the parallel channel and opens the new one at once;
    // reports "Open <name> Successfully!" or the invalid-port text.
    LinkResult ChooseParallelPort(std::string name);
    // Serial port chosen: closes the serial channel, reports "Serial Port: <name>"; the port opens
    // with the next send.
    void ChooseSerialPort(std::string name);
    // Speed chosen: stored, applied to an open serial line, reported as "BaudRate=<n>".
    void ChooseBaudRate(int baud);
    // Flow selection changed: applied to an open serial line; nothing is reported.
    void ChooseFlowControl(FlowEntry entry);

    // USB printer class. The reader and the writer share one open of the device (usblp allows
    // one), which lasts until both have let go.
    // Opens the first present printer-class device for replies. Ok when a device is open for reading.
    LinkResult OpenUsbReader();
    void CloseUsbReader();
    bool IsUsbReaderOpen() const;
    // A descriptor of its own on the reader's open (a duplicate), for a thread that collects
    // replies while another thread holds the session for a conversation (the firmware upgrade):
    // reading it takes no lock of the link. Invalid when no reader is open. The owner closes it;
    // the device stays open until it, the reader and the writer have all let go.
    link::UniqueFd DuplicateUsbReader() const;
    // Start-up: opens the first present printer-class device for writing, whatever the kind.
    void OpenUsbAtStart();
    // Hot-plug: a printer-class device arrived (the write handle is reopened on the first present
    // device, whatever the selected kind) or was removed (the write handle is closed). Each leaves
    // its report in StatusText and shows it.
    void UsbPrinterArrived();
    void UsbPrinterRemoved();

private:
    struct Channels;
    LinkResult SendLocked(ByteSource& source, const SendProgress& progress, Resend resend);

    mutable std::recursive_mutex m_mutex;
    std::unique_ptr<Channels> m_channels;
    StopToken m_stop;
};

// The one link of the process.
PrinterLink& Link();

// Shorthands for the link's operations, for the many callers that send one block.
LinkResult SendData(std::string_view bytes);
LinkResult SendData(std::span<const std::uint8_t> bytes);
LinkResult ReadReply(std::uint8_t* buffer, std::size_t capacity,
                     std::chrono::milliseconds wait = std::chrono::milliseconds(0));
LinkResult OpenPort();
void ClosePorts();
void CloseCurrentPort();
void CloseSocket();

// The speed of list entry `entry` ("1200" .. "128000"); 128000 for any other position.
int BaudRateForEntry(int entry);

// The last report line, shared by the link and the commands that use it.
std::string StatusText();
// For reports of other parts (dialogs that validate input, multi-step commands).
void SetStatusText(std::string text);

// Bytes reported sent since start or since ResetSentTotal (the composer's Clear button).
std::int64_t SentTotal();
void ResetSentTotal();

// Hands StatusText to the status sink (the main window's status area, the command line's
// output). Called by the sender after its sends, never by SendData. The sink runs on the
// calling thread, outside every link lock.
void ShowStatus();
void SetStatusSink(std::function<void(const std::string&)> sink);

// A passing notice while an operation is under way ("Connecting to 10.0.0.5:9100 ..."): shown
// like a status line but never stored in StatusText. The sink runs on the calling thread.
void ShowNotice(const std::string& text);
void SetNoticeSink(std::function<void(const std::string&)> sink);

// Fills the count suffix " current sended:%d bytes,total sended:%d bytes " in the current
// language. Only the first two %d of a translation are filled, in order.
std::string CountSuffix(std::int64_t sent, std::int64_t total);

} // namespace quorlin
