#include "CodeTables.h"

#include <algorithm>
#include <iterator>

namespace quorlin::vprinter {

namespace {

#include "CodeTableData.inc"

constexpr std::uint8_t kReplaced[12] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

} // namespace

const CodeTableInfo* FindCodeTable(int number)
{
    const auto* it = std::find_if(std::begin(kCodeTables), std::end(kCodeTables),
                                  [&](const CodeTableInfo& t) { return t.number == number; });
    return it == std::end(kCodeTables) ? nullptr : it;
}

char32_t CodeTableChar(int table, std::uint8_t byte)
{
    if (byte < 0x80)
        return byte;
    const CodeTableInfo* info = FindCodeTable(table);
    const int half = info ? info->upperHalf : kCodeTables[0].upperHalf;
    return kUpperHalves[half][byte - 0x80];
}

const InternationalSet* FindInternationalSet(int number)
{
    const auto* it = std::find_if(std::begin(kInternationalSets), std::end(kInternationalSets),
                                  [&](const InternationalSet& s) { return s.number == number; });
    return it == std::end(kInternationalSets) ? nullptr : it;
}

char32_t InternationalChar(int set, std::uint8_t byte)
{
    const InternationalSet* chars = FindInternationalSet(set);
    const auto* at = std::find(std::begin(kReplaced), std::end(kReplaced), byte);
    if (!chars || at == std::end(kReplaced))
        return byte;
    return chars->chars[at - std::begin(kReplaced)];
}

} // namespace quorlin::vprinter
