#include "netadmin/MonitorLamps.h"

namespace quorlin::netadmin {
namespace {

// One status bit (or bit pair) and the colour its lamp takes while it is set, applied in this
// order after the lamps were reset.
struct LampRule {
    std::uint32_t mask;
    std::size_t lamp;
    LampColour whenSet;
};

constexpr LampRule kLampRules[] = {
    {0x00000C00, 8, LampColour::Red},   // byte 2 bit 2 or 3: paper out
    {0x00400000, 0, LampColour::Red},   // byte 1 bit 6: recoverable error
    {0x00200000, 1, LampColour::Red},   // byte 1 bit 5: unrecoverable error
    {0x40000000, 5, LampColour::Red},   // byte 0 bit 6: paper fed by the button
    {0x20000000, 7, LampColour::Red},   // byte 0 bit 5: cover open
    {0x04000000, 4, LampColour::Green}, // byte 0 bit 2: drawer pin high, the drawer is shut
    {0x08000000, 9, LampColour::Red},   // byte 0 bit 3: offline
};

constexpr std::size_t kDrawerLamp = 4;

Lamps Apply(Lamps lamps, std::uint32_t status)
{
    for (const auto& rule : kLampRules)
        if (status & rule.mask)
            lamps[rule.lamp] = rule.whenSet;
    return lamps;
}

} // namespace

std::uint32_t StatusValue(std::span<const std::uint8_t> answer)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | (i < answer.size() ? answer[i] : 0);
    return value;
}

Lamps AllLamps(LampColour colour)
{
    Lamps lamps;
    lamps.fill(colour);
    return lamps;
}

Lamps LampsForStatus(std::uint32_t status)
{
    Lamps lamps = AllLamps(LampColour::Green);
    lamps[kDrawerLamp] = LampColour::Red;
    return Apply(lamps, status);
}

Lamps LampsAtOpen(std::uint32_t status)
{
    return Apply(AllLamps(LampColour::Unpainted), status);
}

} // namespace quorlin::netadmin
