#include "netadmin/MonitorLamps.h"

#include "link/PrinterStatus.h"

namespace quorlin::netadmin {
namespace {

// What a set bit of `condition` paints its lamp: red for an alarm bit, green for a bit that
// tells the absence of its condition (the drawer's shut signal).
LampColour ColourWhenSet(const StatusCondition& condition)
{
    return condition.whenSet ? LampColour::Red : LampColour::Green;
}

} // namespace

Lamps AllLamps(LampColour colour)
{
    Lamps lamps;
    lamps.fill(colour);
    return lamps;
}

Lamps UnansweredLamps()
{
    Lamps lamps = AllLamps(LampColour::Black);
    lamps[kOnlineLamp] = LampColour::Red;
    return lamps;
}

Lamps LampsForStatus(std::uint32_t status)
{
    Lamps lamps = AllLamps(LampColour::Green);
    for (std::size_t lamp = 0; lamp < kLampCount; ++lamp)
        if (const StatusCondition* c = FindCondition(kLampWords[lamp]); c && Holds(*c, status))
            lamps[lamp] = LampColour::Red;
    return lamps;
}

Lamps LampsAtOpen(std::uint32_t status)
{
    Lamps lamps = AllLamps(LampColour::Unpainted);
    for (std::size_t lamp = 0; lamp < kLampCount; ++lamp)
        if (const StatusCondition* c = FindCondition(kLampWords[lamp]); c && (status & c->mask))
            lamps[lamp] = ColourWhenSet(*c);
    return lamps;
}

std::string_view ColourWord(LampColour colour)
{
    switch (colour) {
    case LampColour::Red:
        return "red";
    case LampColour::Green:
        return "green";
    case LampColour::Black:
        return "black";
    case LampColour::Unpainted:
        break;
    }
    return "unpainted";
}

} // namespace quorlin::netadmin
