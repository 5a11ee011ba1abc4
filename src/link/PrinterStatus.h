#pragma once

#include "link/LinkWorker.h"
#include "link/PrinterLink.h"
#include "link/StopToken.h"
#include "link/TcpConnection.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The printer's four status bytes (the answer to ESC v 0): b0 printer state, b1 errors, b2 paper
// sensors, b3 unused. Read as one big-endian value S = b0 b1 b2 b3.
namespace quorlin {

inline constexpr std::string_view kStatusRequest{"\x1B\x76\x00", 3};

struct StatusCondition {
    std::string_view word; // for people and scripts: "paper-out", "cover-open", ...
    std::uint32_t mask;    // bits of S
    bool whenSet;          // the condition holds when a bit of the mask is set (false: when all are clear)
    bool stopsPrinting;    // the printer cannot print while it holds
};

// Every condition the status bytes tell, in the order they are reported.
inline constexpr std::array<StatusCondition, 9> kStatusConditions{{
    {"offline", 0x08000000, true, true},
    {"cover-open", 0x20000000, true, true},
    {"paper-out", 0x00000C00, true, true},
    {"paper-near-end", 0x00000300, true, false},
    {"drawer-open", 0x04000000, false, false},
    {"feed-button", 0x40000000, true, false},
    {"cutter-error", 0x00080000, true, true},
    {"recoverable-error", 0x00400000, true, true},
    {"unrecoverable-error", 0x00200000, true, true},
}};

// S from the first four bytes received; bytes that did not arrive count as zero.
std::uint32_t StatusValue(std::span<const std::uint8_t> answer);

// The condition of the table named `word`, or null.
const StatusCondition* FindCondition(std::string_view word);

bool Holds(const StatusCondition& condition, std::uint32_t status);

// The conditions that hold, as words ("online" when none holds that stops printing is not added).
std::vector<std::string_view> StatusWords(std::uint32_t status);

// True when no condition that stops printing holds.
bool ReadyToPrint(std::uint32_t status);

// A job that sends the status request on the selected link and waits for the four bytes. The
// value is stored in `status`; the result fails with TimedOut and no errno when the printer did not
// answer in time.
Job AskStatus(std::optional<std::uint32_t>& status, std::chrono::milliseconds wait);

// The status request and its answer on `link`, a link of the caller's own, within one session.
// USB links read the answer through the link's reader, which this opens. Leaves StatusText alone
// unless the link itself reports.
LinkResult AskStatusOn(PrinterLink& link, std::optional<std::uint32_t>& status, std::chrono::milliseconds wait,
                       const StopToken* stop = nullptr);

// The same over a TCP connection of its own to `printer`, beside the link: for asking several
// printers at once from as many threads. Leaves StatusText alone. The result fails with the
// connection's reason, or TimedOut when the printer did not answer within `wait`.
LinkResult AskStatusAt(const Ipv4Target& printer, std::chrono::milliseconds connectTimeout,
                       std::chrono::milliseconds wait, std::optional<std::uint32_t>& status,
                       const StopToken* stop = nullptr);

} // namespace quorlin
