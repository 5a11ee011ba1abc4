#pragma once

#include "link/DeviceIo.h"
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
    bool operator==(const SerialFraming&) const = default;
};

// Flow selections of the main window's port row.
enum class FlowEntry { None = 0, XonXoff = 1, Rts = 2, RtsXonXoff = 3 };

} // namespace quorlin

namespace quorlin::link {

// An open serial line held exclusively: an advisory lock for programs that ask, and the terminal's
// exclusive mode (TIOCEXCL) so that terminal programs cannot open it either. Closing releases both.
class SerialLine {
public:
    SerialLine() = default;
    explicit SerialLine(UniqueFd fd) : m_fd(std::move(fd)) {}
    SerialLine(SerialLine&&) noexcept = default;
    SerialLine& operator=(SerialLine&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::move(other.m_fd);
        }
        return *this;
    }
    ~SerialLine() { reset(); }

    int get() const { return m_fd.get(); }
    bool valid() const { return m_fd.valid(); }
    void reset();

private:
    UniqueFd m_fd;
};

// Opens the line held exclusively and sets it up: raw 8-bit transfer with the framing given,
// DTR on, RTS off, XON/XOFF off. Invalid when the open fails (errno tells why: EBUSY or
// EWOULDBLOCK while another program holds it); a failing line setting is ignored.
SerialLine OpenSerial(std::string_view name, const SerialFraming& framing);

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

// Longest time the line may take nothing: a draining 4 KiB buffer at `baud` plus two seconds.
Millis SerialStallLimit(int baud);

// Waits until the driver has sent everything written, so that the purge before the next block
// cannot cut this one short. Fails (errno set) when nothing leaves for `stall` or on a stop.
bool DrainSerial(int fd, Millis stall, const StopToken* stop = nullptr);

} // namespace quorlin::link
