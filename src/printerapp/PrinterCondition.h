// What the printer's status bytes mean for a print queue: the reasons a client is shown and the
// level of the paper roll.
#pragma once

#include <cstdint>
#include <string>

namespace quorlin::printerapp {

struct PrinterCondition {
    bool mediaEmpty = false; // paper out
    bool mediaLow = false;   // paper near its end
    bool coverOpen = false;  // cover open
    bool other = false;      // offline for another reason, or an error
    bool ready = true;       // nothing stops printing
    int paperLevel = 100;    // the roll: 100, 10 when low, 0 when out
    std::string words;       // the conditions that hold, for people and logs ("paper-out, cover-open")
};

PrinterCondition ConditionOf(std::uint32_t status);

} // namespace quorlin::printerapp
