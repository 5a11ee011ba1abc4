#include "netadmin/StatusMonitor.h"

#include "console/Translate.h"
#include "link/PrinterStatus.h"

#include <string>

#include <array>

namespace quorlin::netadmin {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kConnectTimeout{1000};
constexpr milliseconds kRetryPause{1000}; // after a failed connection
constexpr milliseconds kAnswerWait{100};
constexpr milliseconds kMissPause{200};
constexpr milliseconds kPollPause{100};
// Empty answers in a row that count as a lost connection.
constexpr int kMissLimit = 5;

} // namespace

StatusMonitor::StatusMonitor(MonitorHooks hooks) : m_hooks(std::move(hooks)) {}

StatusMonitor::~StatusMonitor()
{
    Stop();
    Join();
}

bool StatusMonitor::Start(std::uint32_t address, std::uint16_t port)
{
    if (m_running)
        return false;
    Join();
    m_connectionStop.Reset();
    m_running = true;
    m_stop = std::make_unique<StopSignal>();
    m_worker = std::thread([this, printer = Ipv4Target{address, port}, stop = m_stop.get()] { Run(printer, *stop); });
    return true;
}

void StatusMonitor::Stop()
{
    m_running = false;
    m_connectionStop.Request();
    if (m_stop)
        m_stop->Request();
}

void StatusMonitor::Join()
{
    if (m_worker.joinable())
        m_worker.join();
    m_stop.reset();
}

void StatusMonitor::Paint(const Lamps& lamps)
{
    m_lamps = lamps;
    if (m_hooks.lamps)
        m_hooks.lamps(lamps);
}

// No answer tells the printer's state: the online lamp red, the others not read, no status
// stored. The status line says so once for each time the answers stop.
void StatusMonitor::PaintUnanswered(const Ipv4Target& printer)
{
    m_stored = 0;
    Paint(UnansweredLamps());
    if (m_toldSilent)
        return;
    m_toldSilent = true;
    if (m_hooks.status)
        m_hooks.status(TranslateFormat("Network monitoring: the printer %s does not answer!",
                                       (FormatIpv4(printer.address) + ":" + std::to_string(printer.port)).c_str()));
}

// Lamps turn green only on an answer: a connection alone, or a printer that keeps silent on
// it, shows nothing of its state.
void StatusMonitor::Run(Ipv4Target printer, const StopSignal& stop)
{
    TcpConnection connection;
    m_toldSilent = false;
    Paint(AllLamps(LampColour::Black));
    while (!stop.Requested()) {
        if (connection.Connect(printer, kConnectTimeout, &m_connectionStop) != kConnectOk) {
            Paint(AllLamps(LampColour::Black));
            stop.WaitFor(kRetryPause);
            continue;
        }
        Poll(connection, printer, stop);
        connection.Close();
    }
    m_stored = 0;
    Paint(AllLamps(LampColour::Black));
    m_running = false;
    if (m_hooks.status)
        m_hooks.status(TranslateU8("Network monitoring has quit!"));
}

void StatusMonitor::Poll(TcpConnection& connection, const Ipv4Target& printer, const StopSignal& stop)
{
    bool answered = false;
    int misses = 0;
    while (!stop.Requested()) {
        if (connection.SendBytes(kStatusRequest.data(), kStatusRequest.size(), &m_connectionStop) < 0) {
            PaintUnanswered(printer);
            return;
        }
        if (stop.WaitFor(kAnswerWait))
            return;
        std::array<std::uint8_t, kStatusAnswerBytes> answer{};
        const long n = connection.ReceiveBytes(answer.data(), answer.size());
        if (n <= 0) {
            // Before the first answer nothing is known; after it, a few misses keep the lamps.
            if (++misses >= kMissLimit || !answered)
                PaintUnanswered(printer);
            if (misses >= kMissLimit)
                return;
            stop.WaitFor(kMissPause);
            continue;
        }
        misses = 0;
        if (!answered) {
            answered = true;
            m_toldSilent = false;
            if (m_hooks.status)
                m_hooks.status(TranslateU8("Network monitoring connection is successful, are monitoring!"));
        }
        // A zero answer carries no news: the lamps keep the last status that did.
        if (const std::uint32_t status = StatusValue(std::span(answer.data(), static_cast<std::size_t>(n))))
            m_stored = status;
        Paint(LampsForStatus(m_stored));
        stop.WaitFor(kPollPause);
    }
}

} // namespace quorlin::netadmin
