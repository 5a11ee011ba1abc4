#include "netadmin/StatusMonitor.h"

#include "console/Translate.h"
#include "link/PrinterStatus.h"

#include <array>

namespace quorlin::netadmin {
namespace {

using std::chrono::milliseconds;

constexpr std::size_t kOnlineLamp = 9;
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

// A lost connection: the online lamp red, the others `others`, and no status stored.
void StatusMonitor::PaintLost(LampColour others)
{
    m_stored = 0;
    Lamps lamps = AllLamps(others);
    lamps[kOnlineLamp] = LampColour::Red;
    Paint(lamps);
}

void StatusMonitor::Run(Ipv4Target printer, const StopSignal& stop)
{
    TcpConnection connection;
    m_lamps = AllLamps(LampColour::Black);
    while (!stop.Requested()) {
        Lamps connecting = m_lamps;
        connecting[kOnlineLamp] = LampColour::Green;
        Paint(connecting);
        if (connection.Connect(printer, kConnectTimeout, &m_connectionStop) != kConnectOk) {
            Paint(AllLamps(LampColour::Black));
            stop.WaitFor(kRetryPause);
            continue;
        }
        if (m_hooks.status)
            m_hooks.status(TranslateU8("Network monitoring connection is successful, are monitoring!"));
        Poll(connection, stop);
        connection.Close();
    }
    m_stored = 0;
    Paint(AllLamps(LampColour::Black));
    m_running = false;
    if (m_hooks.status)
        m_hooks.status(TranslateU8("Network monitoring has quit!"));
}

void StatusMonitor::Poll(TcpConnection& connection, const StopSignal& stop)
{
    Paint(AllLamps(LampColour::Green));
    int misses = 0;
    while (!stop.Requested()) {
        if (connection.SendBytes(kStatusRequest.data(), kStatusRequest.size(), &m_connectionStop) < 0) {
            PaintLost(LampColour::Green);
            return;
        }
        if (stop.WaitFor(kAnswerWait))
            return;
        std::array<std::uint8_t, kStatusAnswerBytes> answer{};
        const long n = connection.ReceiveBytes(answer.data(), answer.size());
        if (n <= 0) {
            if (++misses >= kMissLimit) {
                PaintLost(LampColour::Black);
                return;
            }
            stop.WaitFor(kMissPause);
            continue;
        }
        misses = 0;
        // A zero answer carries no news: the lamps keep the last status that did.
        if (const std::uint32_t status = StatusValue(std::span(answer.data(), static_cast<std::size_t>(n))))
            m_stored = status;
        Paint(LampsForStatus(m_stored));
        stop.WaitFor(kPollPause);
    }
}

} // namespace quorlin::netadmin
