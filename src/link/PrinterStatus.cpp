#include "link/PrinterStatus.h"

#include "console/Translate.h"
#include "link/PrinterLink.h"

#include <algorithm>
#include <cerrno>

namespace quorlin {
namespace {

using std::chrono::milliseconds;

// Gathers the four status bytes, which may come in pieces, until they are there or `wait` has
// passed. `read(buffer, capacity, left)` reads what arrives within `left`: Ok with the count (0 for
// nothing yet), or the failure.
template <typename Read, typename Stopped>
LinkResult GatherStatus(Read&& read, Stopped&& stopped, milliseconds wait, std::optional<std::uint32_t>& status)
{
    std::array<std::uint8_t, 4> answer{};
    std::size_t got = 0;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (got < answer.size() && !stopped()) {
        const auto left = std::chrono::ceil<milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        const LinkResult r = read(answer.data() + got, answer.size() - got, left);
        if (!r)
            return r;
        got += r.count;
    }
    // A silent printer leaves no errno: the connection itself did not time out.
    if (got < answer.size())
        return stopped() ? LinkResult::Failure(LinkStatus::Cancelled, ECANCELED)
                         : LinkResult::Failure(LinkStatus::TimedOut);
    status = StatusValue(answer);
    return LinkResult::Success(got);
}

} // namespace

std::uint32_t StatusValue(std::span<const std::uint8_t> answer)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | (i < answer.size() ? answer[i] : 0u);
    return value;
}

const StatusCondition* FindCondition(std::string_view word)
{
    const auto it = std::find_if(kStatusConditions.begin(), kStatusConditions.end(),
                                 [&](const StatusCondition& c) { return c.word == word; });
    return it == kStatusConditions.end() ? nullptr : &*it;
}

bool Holds(const StatusCondition& condition, std::uint32_t status)
{
    return ((status & condition.mask) != 0) == condition.whenSet;
}

std::vector<std::string_view> StatusWords(std::uint32_t status)
{
    std::vector<std::string_view> words;
    if ((status & 0x08000000) == 0)
        words.push_back("online");
    for (const StatusCondition& c : kStatusConditions)
        if (Holds(c, status))
            words.push_back(c.word);
    return words;
}

bool ReadyToPrint(std::uint32_t status)
{
    return std::none_of(kStatusConditions.begin(), kStatusConditions.end(),
                        [&](const StatusCondition& c) { return c.stopsPrinting && Holds(c, status); });
}

namespace {

// The request and the answer on `link` within one session. `sent` tells whether the request left.
template <typename Stopped>
LinkResult AskOnLink(PrinterLink& link, std::optional<std::uint32_t>& status, milliseconds wait, Stopped&& stopped,
                     bool& sentRequest)
{
    const auto session = link.Session();
    LinkResult sent = link.SendData(kStatusRequest);
    sentRequest = sent.ok();
    if (!sent)
        return sent;
    const LinkResult answered = GatherStatus([&](std::uint8_t* buffer, std::size_t capacity,
                                                 milliseconds left) { return link.ReadReply(buffer, capacity, left); },
                                             stopped, wait, status);
    return answered ? sent : answered;
}

} // namespace

LinkResult AskStatusOn(PrinterLink& link, std::optional<std::uint32_t>& status, milliseconds wait,
                       const StopToken* stop)
{
    const auto session = link.Session();
    if (link.Config().kind == PortKind::USB && !link.IsUsbReaderOpen())
        link.OpenUsbReader();
    bool sent = false;
    return AskOnLink(
        link, status, wait, [&] { return stop && stop->Requested(); }, sent);
}

Job AskStatus(std::optional<std::uint32_t>& status, milliseconds wait)
{
    return [&status, wait](JobControl& control) {
        bool sent = false;
        const LinkResult answered = AskOnLink(
            Link(), status, wait, [&] { return control.Stopped(); }, sent);
        if (sent && (answered.status == LinkStatus::TimedOut || answered.status == LinkStatus::Cancelled))
            SetStatusText(TranslateU8("The printer did not answer the status request."));
        return answered;
    };
}

LinkResult AskStatusAt(const Ipv4Target& printer, milliseconds connectTimeout, milliseconds wait,
                       std::optional<std::uint32_t>& status, const StopToken* stop)
{
    TcpConnection connection;
    if (connection.Connect(printer, connectTimeout, stop) != kConnectOk)
        return LinkResult::FromErrno(connection.LastError());
    if (connection.SendBytes(kStatusRequest.data(), kStatusRequest.size(), stop) < 0)
        return LinkResult::FromErrno(errno);
    return GatherStatus(
        [&](std::uint8_t* buffer, std::size_t capacity, milliseconds left) {
            if (connection.WaitReadable(left, stop) < 0)
                return LinkResult::FromErrno(errno);
            const long n = connection.ReceiveBytes(buffer, capacity);
            if (n == 0)
                return LinkResult::Failure(LinkStatus::Gone, ECONNRESET); // the printer hung up
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return LinkResult::FromErrno(errno);
            return LinkResult::Success(n > 0 ? static_cast<std::size_t>(n) : 0);
        },
        [&] { return stop && stop->Requested(); }, wait, status);
}

} // namespace quorlin
