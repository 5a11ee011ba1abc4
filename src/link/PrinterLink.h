#pragma once

#include "link/SerialPort.h"
#include "link/TcpConnection.h"
#include "link/UniqueFd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The printer link: one printer at a time over one of four port kinds. Every byte for the
// printer leaves through SendData and every reply comes back through ReadReply; each call leaves
// one report line (UTF-8, in the current interface language) in StatusText.
//
// Threads: every function here may be called from any thread. Opening, sending, reading and
// closing are serialised by one lock (LockLink), so a send from a worker never interleaves with
// a close from the window. A caller that needs several steps without interruption (a command and
// its reply) holds LockLink() across them; the lock is recursive. Status functions use a lock of
// their own and never wait for a send in progress. The first use of the link makes writes to a
// vanished peer or device fail instead of ending the process (StartSockets).
namespace quorlin {

enum class PortKind { LPT = 0, COM = 1, USB = 2, NET = 3 };

inline constexpr std::chrono::milliseconds kDefaultConnectTimeout{1000};

// The one process-wide link state. Fields may be read or changed only while holding
// LockLink(). A handle is either open or invalid; opening an open channel does nothing.
struct PrinterLink {
    PortKind kind = PortKind::NET;
    link::UniqueFd parallel;
    link::UniqueFd serial;
    link::UniqueFd usbWrite;
    link::UniqueFd usbRead; // only the firmware upgrade reads from it (OpenUsbReader)
    TcpConnection printerSocket;
    std::string parallelName = "LPT1"; // LPTn or a device path, shown as given in reports
    std::string serialName = "COM1";   // COMn, a device name under /dev or a device path
    SerialFraming framing;
    Ipv4Target printerAddress;                                         // port 9100
    std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout; // 1 to 30 s
    // When set, OpenPort takes the printer address from it before each network connection
    // (the main window's printer-address field); nullopt keeps the current address.
    std::function<std::optional<std::uint32_t>()> addressSource;
    // When not empty, sends append their bytes to this file instead of reaching a printer
    // (the command line's --output); ReadReply then reads nothing.
    std::filesystem::path outputFile;
};

PrinterLink& Link();
[[nodiscard]] std::unique_lock<std::recursive_mutex> LockLink();

// Makes sure the channel of the selected kind is open. True when it is open afterwards (also
// when it already was, which reports nothing); false with the reason in StatusText.
bool OpenPort();

// Closes the parallel, serial, USB write and network channels. The USB read handle stays.
void ClosePorts();

// Closes the channel of the selected kind only (LPT: nothing; NET: then waits 75 ms).
void CloseCurrentPort();

// Closes the printer socket if it is open.
void CloseSocket();

// A port-kind button: closes every channel, selects `kind` and hands the kind text ("LPT:",
// "COM:", "USB:", "NET:") straight to the status sink without touching StatusText. The caller
// copies the chosen port names into Link() first.
void SelectPortKind(PortKind kind);

// Opens the channel on demand and writes the whole block in one go; true when it reached the
// channel. Reports success with the count suffix, or the failure, in StatusText. Blocks of
// length 0 are written too and count 0 bytes.
bool SendData(const std::uint8_t* data, std::size_t length);
bool SendData(std::string_view bytes);

// Reads a reply on the channel the last send used (for USB: the reader of OpenUsbReader).
// Never opens a channel. The count read, 0 when nothing came or on failure.
int ReadReply(std::uint8_t* buffer, std::size_t capacity);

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

// The main window's port row.
// Parallel port chosen: closes the parallel channel and opens the new one at once;
// reports "Open <name> Successfully!" or the invalid-port text.
bool ChooseParallelPort(std::string name);
// Serial port chosen: closes the serial channel, reports "Serial Port: <name>"; the port opens
// with the next send.
void ChooseSerialPort(std::string name);
// The speed of list entry `entry` ("1200" .. "128000"); 128000 for any other position.
int BaudRateForEntry(int entry);
// Speed chosen: stored, applied to an open serial line, reported as "BaudRate=<n>".
void ChooseBaudRate(int baud);
// Flow selection changed: applied to an open serial line; nothing is reported.
void ChooseFlowControl(FlowEntry entry);

// USB printer class.
// Opens the first present printer-class device for replies and keeps it as the USB read
// handle. True when one was opened.
bool OpenUsbReader();
// Hot-plug: a printer-class device arrived (the write handle is reopened on the first present
// device, whatever the selected kind) or was removed (the write handle is closed). Each leaves
// its report in StatusText and calls ShowStatus.
void UsbPrinterArrived();
void UsbPrinterRemoved();

// Fills the count suffix " current sended:%d bytes,total sended:%d bytes " in the current
// language. Only the first two %d of a translation are filled, in order.
std::string CountSuffix(std::int64_t sent, std::int64_t total);

} // namespace quorlin
