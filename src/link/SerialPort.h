#pragma once

#include "link/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The serial port channel on termios: COMn names (COM1 is /dev/ttyS0), device names under /dev
// or device paths. Pseudo-terminals work as well, which the tests use.
namespace quorlin {

struct SerialFraming {
    int baud = 9600;
    int dataBits = 8;          // 4 to 8; Linux has no 4-bit characters, 4 gives 5
    int parity = 0;            // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int stopBits = 0;          // 0 one, 1 one and a half (two on Linux), 2 two
    bool hardwareFlow = false; // CTS output flow control (CRTSCTS)
};

// Flow selections of the main window's port row.
enum class FlowEntry { None = 0, XonXoff = 1, Rts = 2, RtsXonXoff = 3 };

} // namespace quorlin

namespace quorlin::link {

// Opens the line held exclusively and sets it up: raw 8-bit transfer with the framing given,
// DTR on, RTS off, XON/XOFF off. Invalid when the open fails; a failing line setting is ignored.
UniqueFd OpenSerial(std::string_view name, const SerialFraming& framing);

// The termios control flags (c_cflag, speed bits aside) for the framing: receiver on, modem
// lines ignored, character size, parity, stop bits, CTS flow.
unsigned FramingFlags(const SerialFraming& framing);

// Changes the speed of an open line and keeps every other setting. 128000 and other speeds
// without a Bnnn constant go through termios2.
bool SetSerialSpeed(int fd, int baud);

// The speed the line is set to, or -1 when it cannot be read.
int SerialSpeed(int fd);

// Applies a flow selection to an open line: RTS on, XON/XOFF in both directions for the entries
// with Xon/Xoff, start and stop characters 0x11 and 0x13. CTS flow control is left as it is.
bool ApplySerialFlow(int fd, FlowEntry entry);

// Discards pending data, writes the block and waits until the line has sent it. Fails when the
// line takes nothing for longer than a draining 4 KiB buffer needs at `baud` plus two seconds.
bool WriteSerial(int fd, const std::uint8_t* data, std::size_t length, int baud);

} // namespace quorlin::link
