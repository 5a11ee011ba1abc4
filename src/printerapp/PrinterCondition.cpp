#include "printerapp/PrinterCondition.h"

#include "link/PrinterStatus.h"

namespace quorlin::printerapp {

PrinterCondition ConditionOf(std::uint32_t status)
{
    PrinterCondition c;
    const auto holds = [&](std::string_view word) { return Holds(*FindCondition(word), status); };
    c.mediaEmpty = holds("paper-out");
    c.mediaLow = !c.mediaEmpty && holds("paper-near-end");
    c.coverOpen = holds("cover-open");
    const bool error = holds("cutter-error") || holds("recoverable-error") || holds("unrecoverable-error");
    // The printer also goes offline while its cover is open or its paper is out; that offline
    // needs no reason of its own.
    c.other = error || (holds("offline") && !c.mediaEmpty && !c.coverOpen);
    c.ready = ReadyToPrint(status);
    c.paperLevel = c.mediaEmpty ? 0 : c.mediaLow ? 10 : 100;
    for (const std::string_view word : StatusWords(status)) {
        if (word == "online")
            continue;
        if (!c.words.empty())
            c.words += ", ";
        c.words += word;
    }
    return c;
}

} // namespace quorlin::printerapp
