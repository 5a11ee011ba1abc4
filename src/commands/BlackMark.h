#pragma once

#include "commands/CommandResult.h"

// Black-mark paper: the mark mode, the longest ticket, the widest mark, where the printer cuts and
// where it starts printing relative to the mark, and three short test prints.
namespace quorlin::commands {

// 80 mode converts millimetres at 8 dots per mm (POS-58 and POS-80); 76 mode is the impact
// printer's, in steps of 0.176 mm.
enum class BlackMarkMode { Mode80, Mode76 };

// The four distances in millimetres and the offset direction (0 feed direction, 1 back).
struct BlackMarkValues {
    int cutOffset = 20;  // mark to cutting position, 0 to 1000
    int maxLength = 300; // mark to mark, 50 to 500
    int printToCut = 20; // not limited
    int direction = 0;
    int maxWidth = 10; // 3 to 30
};

struct BlackMarkLimit {
    const char* field;
    int min;
    int max;
};
inline constexpr BlackMarkLimit kCutOffsetLimit{"cutOffset", 0, 1000};
inline constexpr BlackMarkLimit kMaxLengthLimit{"maxLength", 50, 500};
inline constexpr BlackMarkLimit kDirectionLimit{"direction", 0, 1};
inline constexpr BlackMarkLimit kMaxWidthLimit{"maxWidth", 3, 30};

Built OpenBlackMark();
Built CloseBlackMark();

// The setting commands check every value first, in the dialog's order, and refuse the first one
// out of its range; nothing is built then.
Built SetBlackMarkMaxLength(const BlackMarkValues& values);
Built SetBlackMarkMaxWidth(const BlackMarkValues& values);
// GS ( F cutting position and print starting position. printerClass: 0 POS-58, 1 POS-76,
// 2 POS-80 (80 mode sends 0 for the POS-76 class).
Built SetBlackMarkCutPosition(const BlackMarkValues& values, BlackMarkMode mode, int printerClass);
Built SetBlackMarkPrintStart(const BlackMarkValues& values, BlackMarkMode mode, int printerClass);

// The test prints use the values as last stored and never refuse. Their Chinese texts go out as
// GBK in zero-padded blocks of 40, 42 and 50 bytes; a text too long for its block (only a number
// far outside the checked ranges does that) is cut at a character boundary and keeps its final
// line feed.
Built BlackMarkFeedToCutTest(const BlackMarkValues& values);
Built BlackMarkFeedToPrintStartTest(const BlackMarkValues& values);
Built BlackMarkTicketTest(const BlackMarkValues& values);

// A test line (GBK, ending in a line feed) in a zero-padded block of `size` bytes, cut as above.
std::string GbkLineBlock(std::size_t size, std::string line);

} // namespace quorlin::commands
