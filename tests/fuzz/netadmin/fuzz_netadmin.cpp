// What printers send back on the network: search replies on UDP 9000 and status answers on TCP
// 4000. A reply is accepted only as 34 bytes with the right head, round-trips into a set request
// for the same MAC, and the list of printers stays sorted, unique and bounded; any answer lights
// every lamp green or red.
#include "link/PrinterStatus.h"
#include "netadmin/AutoIpPacket.h"
#include "netadmin/MonitorLamps.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <span>

using namespace quorlin::netadmin;

namespace {

void CheckReply(std::span<const std::uint8_t> data)
{
    static AutoIpList list; // grows across inputs, as in a long search
    const auto entry = ParseFoundReply(data);
    if (!entry)
        return;
    if (data.size() != kFoundReplySize || std::toupper(data[6]) != 'F' || MacText(entry->mac).size() != 17)
        __builtin_trap();
    const auto request = SaveRequest(*entry, {entry->address, entry->mask, entry->gateway, entry->dhcp});
    if (!std::equal(entry->mac.begin(), entry->mac.end(), request.begin() + 10) || request[30] != 0x8C ||
        request[31] != 0x23)
        __builtin_trap();
    const bool full = list.Entries().size() == AutoIpList::kMaxEntries;
    list.Add(*entry);
    const auto& all = list.Entries();
    if (all.size() > AutoIpList::kMaxEntries || (!full && list.Find(entry->mac) == nullptr) ||
        std::adjacent_find(all.begin(), all.end(), [](const auto& a, const auto& b) { return !(a.mac < b.mac); }) !=
            all.end())
        __builtin_trap();
}

void CheckStatus(std::span<const std::uint8_t> data)
{
    const auto answer = data.first(std::min(data.size(), kStatusAnswerBytes));
    for (const auto lamp : LampsForStatus(quorlin::StatusValue(answer)))
        if (lamp != LampColour::Green && lamp != LampColour::Red)
            __builtin_trap();
    for (const auto lamp : LampsAtOpen(quorlin::StatusValue(answer)))
        if (lamp == LampColour::Black)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    CheckReply(bytes);
    CheckStatus(bytes);
    return 0;
}
