#include "link/SerialPort.h"

#include "link/DeviceIo.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>

namespace quorlin::link {
namespace {

constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

tcflag_t CharacterSize(int dataBits)
{
    switch (dataBits) {
    case 6:
        return CS6;
    case 7:
        return CS7;
    case 8:
        return CS8;
    default:
        return CS5;
    }
}

tcflag_t ParityFlags(int parity)
{
    switch (parity) {
    case 1:
        return PARENB | PARODD;
    case 2:
        return PARENB;
    case 3:
        return PARENB | PARODD | CMSPAR; // mark
    case 4:
        return PARENB | CMSPAR; // space
    default:
        return 0;
    }
}

// Raw transfer: no echo, no translation, no parity checking, no software flow. VMIN 1 makes an
// empty non-blocking read say EAGAIN rather than 0, which would look like a vanished line.
void SetLine(int fd, const SerialFraming& framing)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return;
    t.c_iflag = 0;
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_cflag = (t.c_cflag & CBAUD) | FramingFlags(framing);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = 0;
    t.c_cc[VSTOP] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
    SetSerialSpeed(fd, framing.baud);

    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &dtr);
    ::ioctl(fd, TIOCMBIC, &rts);
}

} // namespace

bool DrainSerial(int fd, Millis stall, const StopToken* stop)
{
    // A line whose queue cannot be read has nothing we could wait for.
    return WaitForEmptyQueue(
        [fd] {
            int queued = 0;
            return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? std::max(queued, 0) : 0;
        },
        stall, stop);
}

unsigned FramingFlags(const SerialFraming& framing)
{
    tcflag_t flags = CREAD | CLOCAL | CharacterSize(framing.dataBits) | ParityFlags(framing.parity);
    if (framing.stopBits != 0)
        flags |= CSTOPB;
    if (framing.hardwareFlow)
        flags |= CRTSCTS;
    return flags;
}

void SerialLine::reset()
{
    if (m_fd.valid())
        ::ioctl(m_fd.get(), TIOCNXCL);
    m_fd.reset();
}

SerialLine OpenSerial(std::string_view name, const SerialFraming& framing)
{
    UniqueFd fd = OpenExclusive(ResolvePortName(name, "COM", "ttyS"), O_RDWR);
    if (!fd.valid())
        return {};
    if (::ioctl(fd.get(), TIOCEXCL) != 0 && errno != ENOTTY) {
        const int error = errno;
        fd.reset();
        errno = error;
        return {};
    }
    SetLine(fd.get(), framing);
    return SerialLine(std::move(fd));
}

Millis SerialStallLimit(int baud)
{
    // 11 bit times per character cover start, parity and stop bits.
    const long long rate = baud > 0 ? baud : 9600;
    return Millis(2000 + 4096LL * 11 * 1000 / rate);
}

bool ApplySerialFlow(int fd, FlowEntry entry)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    const bool software = entry == FlowEntry::XonXoff || entry == FlowEntry::RtsXonXoff;
    if (software)
        t.c_iflag |= IXON | IXOFF;
    else
        t.c_iflag &= ~(IXON | IXOFF);
    t.c_cc[VSTART] = kXon;
    t.c_cc[VSTOP] = kXoff;
    int rts = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &rts);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace quorlin::link
