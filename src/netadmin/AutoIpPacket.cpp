#include "netadmin/AutoIpPacket.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace quorlin::netadmin {
namespace {

constexpr std::string_view kFind = "KD0001FIND";
constexpr std::string_view kFound = "KD0001FOUND";
constexpr std::string_view kSave = "KD0001SAVE";

bool SameLetters(std::span<const std::uint8_t> bytes, std::string_view head)
{
    return std::equal(head.begin(), head.end(), bytes.begin(), [](char want, std::uint8_t got) {
        return std::toupper(static_cast<unsigned char>(got)) == static_cast<unsigned char>(want);
    });
}

std::uint32_t ReadAddress(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void WriteAddress(std::uint8_t* p, std::uint32_t address)
{
    p[0] = static_cast<std::uint8_t>(address >> 24);
    p[1] = static_cast<std::uint8_t>(address >> 16);
    p[2] = static_cast<std::uint8_t>(address >> 8);
    p[3] = static_cast<std::uint8_t>(address);
}

} // namespace

std::array<std::uint8_t, kFindRequestSize> FindRequest()
{
    std::array<std::uint8_t, kFindRequestSize> packet{};
    std::memcpy(packet.data(), kFind.data(), kFind.size());
    return packet;
}

std::optional<AutoIpEntry> ParseFoundReply(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() != kFoundReplySize || !SameLetters(datagram, kFound))
        return std::nullopt;
    const std::uint8_t* d = datagram.data();
    AutoIpEntry entry;
    std::copy_n(d + 11, entry.mac.size(), entry.mac.begin());
    std::copy_n(d + 17, entry.reserved.size(), entry.reserved.begin());
    entry.address = ReadAddress(d + 19);
    entry.mask = ReadAddress(d + 23);
    entry.gateway = ReadAddress(d + 27);
    entry.port = static_cast<std::uint16_t>(d[31] | d[32] << 8);
    entry.dhcp = d[33] != 0;
    return entry;
}

std::array<std::uint8_t, kSaveRequestSize> SaveRequest(const AutoIpEntry& target, const AddressSettings& settings)
{
    std::array<std::uint8_t, kSaveRequestSize> packet{};
    std::uint8_t* p = packet.data();
    std::memcpy(p, kSave.data(), kSave.size());
    std::copy(target.mac.begin(), target.mac.end(), p + 10);
    std::copy(target.reserved.begin(), target.reserved.end(), p + 16);
    WriteAddress(p + 18, settings.address);
    WriteAddress(p + 22, settings.mask);
    WriteAddress(p + 26, settings.gateway);
    p[30] = kSavedPrinterPort & 0xFF;
    p[31] = kSavedPrinterPort >> 8;
    p[32] = settings.dhcp ? 1 : 0;
    return packet;
}

std::string MacText(const MacAddress& mac)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

std::optional<MacAddress> ParseMac(std::string_view text)
{
    constexpr std::size_t kLength = 17;
    if (text.size() != kLength || (text[2] != '-' && text[2] != ':'))
        return std::nullopt;
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const std::size_t at = i * 3;
        if (i > 0 && text[at - 1] != text[2])
            return std::nullopt;
        if (!std::isxdigit(static_cast<unsigned char>(text[at])) ||
            !std::isxdigit(static_cast<unsigned char>(text[at + 1])))
            return std::nullopt;
        mac[i] = static_cast<std::uint8_t>(std::stoi(std::string(text.substr(at, 2)), nullptr, 16));
    }
    return mac;
}

std::vector<AutoIpEntry>::const_iterator AutoIpList::Place(const MacAddress& mac) const
{
    // Fixed-width upper-case hexadecimal sorts like the bytes themselves.
    return std::lower_bound(m_entries.begin(), m_entries.end(), mac,
                            [](const AutoIpEntry& e, const MacAddress& m) { return e.mac < m; });
}

std::optional<std::size_t> AutoIpList::Add(const AutoIpEntry& entry)
{
    const auto at = Place(entry.mac);
    if ((at != m_entries.end() && at->mac == entry.mac) || m_entries.size() >= kMaxEntries)
        return std::nullopt;
    const auto position = static_cast<std::size_t>(at - m_entries.begin());
    m_entries.insert(at, entry);
    return position;
}

const AutoIpEntry* AutoIpList::Find(const MacAddress& mac) const
{
    const auto at = Place(mac);
    return at != m_entries.end() && at->mac == mac ? &*at : nullptr;
}

} // namespace quorlin::netadmin
