#include "netadmin/AutoIpSearch.h"

#include "console/Log.h"
#include "console/Translate.h"
#include "link/TcpConnection.h"
#include "netadmin/BroadcastSocket.h"

#include <array>
#include <bit>
#include <exception>
#include <system_error>

namespace quorlin::netadmin {
namespace {

constexpr const char* kWorkerName = "CDlgAutoIp::PostMsg";
constexpr std::size_t kReceiveBuffer = 256;
// A receive error is reported, then the worker pauses briefly so that an error that repeats at
// once cannot turn into a busy loop of reports.
constexpr std::chrono::milliseconds kErrorPause{200};

} // namespace

AutoIpSearch::AutoIpSearch(AutoIpSearchHooks hooks) : m_hooks(std::move(hooks)) {}

AutoIpSearch::~AutoIpSearch()
{
    Stop();
}

void AutoIpSearch::Start()
{
    Stop();
    {
        std::lock_guard lock(m_mutex);
        m_list.Clear();
    }
    m_stop = std::make_unique<StopSignal>();
    m_worker = std::thread([this, stop = m_stop.get()] { PostMsg(*stop); });
}

void AutoIpSearch::Stop()
{
    if (m_stop)
        m_stop->Request();
    if (m_worker.joinable())
        m_worker.join();
    m_stop.reset();
}

bool AutoIpSearch::Running() const
{
    return m_worker.joinable();
}

std::vector<AutoIpEntry> AutoIpSearch::Entries() const
{
    std::lock_guard lock(m_mutex);
    return m_list.Entries();
}

std::optional<AutoIpEntry> AutoIpSearch::Find(const MacAddress& mac) const
{
    std::lock_guard lock(m_mutex);
    const AutoIpEntry* entry = m_list.Find(mac);
    return entry ? std::optional(*entry) : std::nullopt;
}

void AutoIpSearch::Report(const std::string& text) const
{
    if (m_hooks.problem)
        m_hooks.problem(text);
}

void AutoIpSearch::PostMsg(const StopSignal& stop)
{
    try {
        BroadcastSocket socket;
        if (const int error = socket.Bind(kSearchPort))
            Report(TranslateFormat("UDP port 9000 is in use (%s); printers that answer to port 9000 are not heard.",
                                   std::generic_category().message(error).c_str()));
        const auto request = FindRequest();
        const auto sent = socket.SendToEveryInterface(request, kSearchPort);
        for (const auto& s : sent)
            QUORLIN_LOG(logger::Level::info, kWorkerName, "udp sendto length = {}", s.result);
        if (sent.empty())
            Report(TranslateU8("No network interface is up to search on."));
        Listen(socket, stop);
    } catch (const std::exception& e) {
        QUORLIN_LOG(logger::Level::warn, kWorkerName, "udp error: {}", e.what());
    }
}

void AutoIpSearch::Listen(BroadcastSocket& socket, const StopSignal& stop)
{
    std::array<std::uint8_t, kReceiveBuffer> buffer{};
    for (;;) {
        buffer.fill(0);
        int error = 0;
        const long n = socket.Receive(buffer, stop, error);
        if (n == BroadcastSocket::kStopped)
            return;
        if (n < 0) {
            Report(TranslateFormat("recv data error,socket err:%d", error));
            if (stop.WaitFor(kErrorPause))
                return;
            continue;
        }
        QUORLIN_LOG(logger::Level::info, kWorkerName, "udp receive data length = {}", n);
        const auto entry = ParseFoundReply(std::span(buffer.data(), static_cast<std::size_t>(n)));
        if (!entry)
            continue;
        std::optional<std::size_t> position;
        {
            std::lock_guard lock(m_mutex);
            position = m_list.Add(*entry);
        }
        if (position && m_hooks.found)
            m_hooks.found(*entry, *position);
    }
}

bool IsSubnetMask(std::uint32_t mask)
{
    return std::countl_one(mask) + std::countr_zero(mask) == 32;
}

std::string AddressSettingsProblem(const AddressSettings& settings)
{
    if (settings.dhcp)
        return {};
    if (settings.address == 0)
        return TranslateU8("The IP address 0.0.0.0 would take the printer off the network: enter its address, "
                           "or use DHCP.");
    if (settings.mask == 0 || !IsSubnetMask(settings.mask))
        return TranslateFormat("The subnet mask %s cannot be used: a mask is ones followed by zeros, such as "
                               "255.255.255.0, and not 0.0.0.0.",
                               FormatIpv4(settings.mask).c_str());
    return {};
}

int SendSaveRequest(const AutoIpEntry& target, const AddressSettings& settings)
{
    try {
        BroadcastSocket socket;
        socket.Bind(kSearchPort); // a failing bind does not stop the send
        const auto request = SaveRequest(target, settings);
        int took = 0;
        for (const auto& s : socket.SendToEveryInterface(request, kSearchPort))
            took += s.result == static_cast<long>(request.size()) ? 1 : 0;
        return took;
    } catch (const std::system_error&) {
        return 0;
    }
}

} // namespace quorlin::netadmin
