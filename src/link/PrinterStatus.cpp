#include "link/PrinterStatus.h"

#include "console/Translate.h"
#include "link/PrinterLink.h"

#include <algorithm>
#include <cerrno>

namespace quorlin {

std::uint32_t StatusValue(const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | (i < count ? bytes[i] : 0u);
    return value;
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

Job AskStatus(std::optional<std::uint32_t>& status, std::chrono::milliseconds wait)
{
    return [&status, wait](JobControl& control) {
        PrinterLink& link = Link();
        const auto session = link.Session();
        LinkResult sent = link.SendData(kStatusRequest);
        if (!sent)
            return sent;
        // The answer may come in pieces; gather four bytes or give up after `wait`.
        std::array<std::uint8_t, 4> answer{};
        std::size_t got = 0;
        const auto until = std::chrono::steady_clock::now() + wait;
        while (got < answer.size() && !control.Stopped()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            const LinkResult read = link.ReadReply(answer.data() + got, answer.size() - got, left);
            if (!read)
                return read;
            got += read.count;
        }
        if (got < answer.size()) {
            SetStatusText(TranslateU8("The printer did not answer the status request."));
            // No errno for a missing answer: the connection itself did not time out.
            return control.Stopped() ? LinkResult::Failure(LinkStatus::Cancelled, ECANCELED)
                                     : LinkResult::Failure(LinkStatus::TimedOut);
        }
        status = StatusValue(answer.data(), got);
        return sent;
    };
}

} // namespace quorlin
