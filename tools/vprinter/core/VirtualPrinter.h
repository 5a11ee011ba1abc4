#pragma once

#include "Interpreter.h"
#include "Printer.h"

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorlin::vprinter {

struct Options {
    std::string address = "127.0.0.1";
    int rawPort = 9100;                  // 0 picks a free port, -1 leaves the channel off
    int configPort = 4000;               // likewise
    bool serial = false;                 // a pseudo-terminal; its path is reported
    std::filesystem::path parallel;      // a FIFO created at this path
    std::filesystem::path usbRoot;       // fake sysfs (usbRoot/sys) and device (usbRoot/dev) trees
    std::filesystem::path outDir;        // receipts, events.jsonl, raw bytes per channel, state.json
    std::filesystem::path controlSocket; // a Unix socket taking control commands
    int searchPort = -1;                 // UDP port of the network search (9000), -1 off; answers go to the asker only
    std::optional<std::array<std::uint8_t, 6>> mac; // the search's MAC; made from the address when not given
    int paperDots = 576;
    std::optional<PrinterProfile> profile; // the paper's first shipped profile when not given
};

// A whole virtual printer: the printer model, one interpreter per connection, every channel
// and the fault switches, served by one I/O thread. All public functions are thread-safe.
class VirtualPrinter {
public:
    explicit VirtualPrinter(Options options);
    ~VirtualPrinter();
    VirtualPrinter(const VirtualPrinter&) = delete;
    VirtualPrinter& operator=(const VirtualPrinter&) = delete;

    // Opens every chosen channel and starts serving. False with a reason when one cannot open.
    bool Start(std::string& error);
    void Stop();

    int RawPort() const { return m_rawPort; }
    int ConfigPort() const { return m_configPort; }
    int SearchPort() const { return m_searchPort; }
    std::string SerialPath() const;
    std::string UsbDevicePath() const;
    std::filesystem::path SysfsRoot() const { return m_options.usbRoot / "sys"; }
    std::filesystem::path DevRoot() const { return m_options.usbRoot / "dev"; }

    // Runs one control command line (see the help text) and returns its answer.
    std::string Control(const std::string& line);
    // Feeds bytes as if they had arrived on `channel`, on the caller's thread.
    void Inject(const std::string& channel, const std::vector<std::uint8_t>& bytes);

    nlohmann::json State();
    std::vector<Receipt> Receipts(); // the latest finished receipts, oldest first
    Bitmap CurrentPaper();
    std::vector<Bitmap> Logos();
    std::vector<nlohmann::json> Events(); // the latest events, oldest first
    // Called on the I/O thread after anything visible changed (the window repaints).
    void SetChangeListener(std::function<void()> listener);

    static const char* HelpText();
    // "02-51-0A-00-00-01" or "02:51:0a:00:00:01"; nullopt for anything else.
    static std::optional<std::array<std::uint8_t, 6>> ParseMac(const std::string& text);

private:
    struct Connection;
    struct Fd {
        int fd = -1;
        Fd() = default;
        explicit Fd(int f) : fd(f) {}
        Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
        Fd& operator=(Fd&& o) noexcept;
        ~Fd();
        void Reset();
    };
    struct PendingReply {
        std::chrono::steady_clock::time_point due;
        std::vector<std::uint8_t> bytes;
    };

    void Loop();
    void Wake();
    bool OpenListener(Fd& fd, int& port, std::string& error);
    bool OpenPty(Fd& master, Fd& slave, std::string& path, std::string& error);
    bool OpenSerial(std::string& error);
    bool OpenParallel(std::string& error);
    bool PlugUsb(std::string& error);
    void UnplugUsb(bool drop);
    void Accept(Fd& listener, const std::string& channel);
    bool OpenSearch(std::string& error);
    void AnswerSearch();
    std::array<std::uint8_t, 6> Mac() const;
    void Attach(Connection& c);
    void ReadFrom(Connection& c);
    void SendReplies(Connection& c);
    void ResetTcp(Connection& c);
    void HangUp(Connection& c);
    void Record(const std::string& channel, const std::uint8_t* data, std::size_t length);
    void OnEvent(const nlohmann::json& event);
    void OnReceipt(const Receipt& receipt);
    void WriteState();
    void Notify();
    std::string ControlLocked(const std::string& line);
    std::string PrintQueueTicket();

    Options m_options;
    Printer m_printer;
    std::mutex& m_lock; // the printer's lock guards everything below as well
    std::thread m_thread;
    std::condition_variable m_turned; // the I/O thread finished one round
    std::uint64_t m_turns = 0;
    std::atomic<bool> m_running{false};
    Fd m_wakeRead, m_wakeWrite;
    Fd m_rawListener, m_configListener, m_controlListener, m_search;
    int m_rawPort = -1, m_configPort = -1, m_searchPort = -1;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::string m_serialPath;
    Fd m_usbMaster, m_usbSlave;
    std::string m_usbPtyPath;
    std::filesystem::path m_usbDevice, m_usbClassLink, m_usbDeviceDir;
    bool m_usbPlugged = false;
    std::map<std::string, std::ofstream> m_rawFiles;
    std::ofstream m_eventsFile;
    std::uint64_t m_eventSeq = 0;
    std::deque<Receipt> m_receipts;
    std::deque<nlohmann::json> m_events;
    std::function<void()> m_listener;
    // Faults.
    bool m_silent = false;
    long m_silentReplies = 0; // replies still to withhold after "fault silent N"
    bool m_refuse = false;
    int m_slowMs = 0;
    long m_resetAfter = -1;
};

} // namespace quorlin::vprinter
