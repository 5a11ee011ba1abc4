#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The network search and addressing packets on UDP port 9000. Every packet starts with "KD0001"
// and a verb; addresses travel first octet first, the port low byte first. Addresses here are
// held in host order like quorlin::Ipv4Target (192.168.1.100 is 0xC0A80164).
namespace quorlin::netadmin {

inline constexpr std::uint16_t kSearchPort = 9000;
inline constexpr std::size_t kFindRequestSize = 10;
inline constexpr std::size_t kFoundReplySize = 34;
inline constexpr std::size_t kSaveRequestSize = 33;
// The port a set request always gives the printer, whatever the printer reported.
inline constexpr std::uint16_t kSavedPrinterPort = 9100;

using MacAddress = std::array<std::uint8_t, 6>;

// What one printer reported about itself in its discovery reply.
struct AutoIpEntry {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    MacAddress mac{};
    std::uint32_t gateway = 0;
    std::uint16_t port = 0;
    bool dhcp = false;
    // Reply bytes 17-18, which the tool does not interpret. The set request echoes them in its
    // own two reserved bytes, so a printer that checks or keeps them finds its own values.
    std::array<std::uint8_t, 2> reserved{};

    bool operator==(const AutoIpEntry&) const = default;
};

// New address settings for one printer.
struct AddressSettings {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    bool dhcp = false;
};

// "KD0001FIND".
std::array<std::uint8_t, kFindRequestSize> FindRequest();

// A discovery reply: exactly 34 bytes starting with "KD0001FOUND" in any letter case. Anything
// else is no reply (nullopt).
std::optional<AutoIpEntry> ParseFoundReply(std::span<const std::uint8_t> datagram);

// "KD0001SAVE", the target's MAC and reserved bytes, the new address, mask and gateway, port 9100
// and the DHCP flag (00 static, 01 DHCP).
std::array<std::uint8_t, kSaveRequestSize> SaveRequest(const AutoIpEntry& target, const AddressSettings& settings);

// "00-1A-2B-3C-4D-5E": upper-case hexadecimal with hyphens; the list of printers sorts by it.
std::string MacText(const MacAddress& mac);
// The MAC of "00-1A-2B-3C-4D-5E" or "00:1a:2b:3c:4d:5e" (either case, one kind of separator);
// nullopt for anything else.
std::optional<MacAddress> ParseMac(std::string_view text);

// The printers heard in one search: in order of their MAC text, one entry per MAC holding the
// first reply from it. Holds at most kMaxEntries so that a flood of forged replies cannot grow it
// without bound. Not thread-safe by itself.
class AutoIpList {
public:
    static constexpr std::size_t kMaxEntries = 1024;

    // Adds the printer unless its MAC is listed already or the list is full; the position it
    // took, or nullopt.
    std::optional<std::size_t> Add(const AutoIpEntry& entry);
    void Clear() { m_entries.clear(); }
    const std::vector<AutoIpEntry>& Entries() const { return m_entries; }
    const AutoIpEntry* Find(const MacAddress& mac) const;

private:
    std::vector<AutoIpEntry>::const_iterator Place(const MacAddress& mac) const;

    std::vector<AutoIpEntry> m_entries;
};

} // namespace quorlin::netadmin
