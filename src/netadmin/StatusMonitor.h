#pragma once

#include "link/StopToken.h"
#include "link/TcpConnection.h"
#include "netadmin/MonitorLamps.h"
#include "netadmin/NetCommands.h"
#include "netadmin/StopSignal.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// The network status monitor's worker: it connects to the printer's configuration port 4000,
// asks for the status with ESC v every few hundred milliseconds, turns the answers into lamp
// colours and reconnects by itself until it is stopped. Lamps turn green only on an answer: while
// the printer gives none, lamps 0 to 8 are black, the online lamp red, and the status line says
// that the printer does not answer.
namespace quorlin::netadmin {

// Called on the worker thread; they must not call Start, Stop or Join of their own monitor.
struct MonitorHooks {
    // All ten lamps after each change of colour.
    std::function<void(const Lamps& lamps)> lamps;
    // A status line for the main window, already translated.
    std::function<void(const std::string& text)> status;
};

// Start, Stop and Join are called from the owner's thread; StoredStatus and Running from any.
class StatusMonitor {
public:
    explicit StatusMonitor(MonitorHooks hooks);
    // Stops the worker and waits for it.
    ~StatusMonitor();
    StatusMonitor(const StatusMonitor&) = delete;
    StatusMonitor& operator=(const StatusMonitor&) = delete;

    // Starts watching the printer at `address`. A monitor that is already running keeps its
    // worker and target: false.
    bool Start(std::uint32_t address, std::uint16_t port = kConfigPort);
    // Asks the worker to end and returns at once. Waits, connection attempts and sends in
    // progress give up at once.
    void Stop();
    // Waits until a stopped worker has ended.
    void Join();
    bool Running() const { return m_running; }

    // The last non-zero status the printer gave; zero when there is no connection.
    std::uint32_t StoredStatus() const { return m_stored; }

private:
    void Run(Ipv4Target printer, const StopSignal& stop);
    // One connection's polls; returns when it is lost or a stop was asked for.
    void Poll(TcpConnection& connection, const Ipv4Target& printer, const StopSignal& stop);
    void Paint(const Lamps& lamps);
    void PaintUnanswered(const Ipv4Target& printer);

    MonitorHooks m_hooks;
    Lamps m_lamps{};           // what the worker painted last
    bool m_toldSilent = false; // the status line said that the printer does not answer
    std::atomic<bool> m_running{false};
    std::atomic<std::uint32_t> m_stored{0};
    std::unique_ptr<StopSignal> m_stop;
    StopToken m_connectionStop; // the same request, for the connection's own waits
    std::thread m_worker;
};

} // namespace quorlin::netadmin
