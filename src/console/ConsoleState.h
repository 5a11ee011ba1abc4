#pragma once

#include <atomic>
#include <mutex>
#include <string>

// Process-wide values of the main console that several dialogs share.
namespace quorlin {

struct ConsoleState {
    // Windows code page number with which composer text becomes printer bytes; the Advanced
    // dialog changes it.
    std::atomic<int> inputCodePage{936};
    // 0 "POS-58", 1 "POS-76", 2 "POS-80".
    std::atomic<int> printerClass{2};

    // The file last opened in or dropped on the composer (or sent by the Advanced dialog);
    // the composer's Save and Close use it. Empty when none.
    std::string lastChosenFile() const;
    void setLastChosenFile(std::string path);

    // The network monitor's target (dotted IPv4, port 4000): set from the printer address at
    // start-up and by the port settings dialog. While monitorFollowsPrinter is set, the monitor
    // and the address commands take the main window's printer address instead.
    std::string monitorAddress() const;
    void setMonitorAddress(std::string address);
    std::atomic<bool> monitorFollowsPrinter{true};

private:
    mutable std::mutex m_mutex;
    std::string m_lastChosenFile;
    std::string m_monitorAddress;
};

ConsoleState& Console();

} // namespace quorlin
