// Speed handling through termios2, which also takes speeds without a Bnnn constant (BOTHER).
// Kept apart because <asm/termbits.h> cannot share a unit with <termios.h>.
#include "link/SerialPort.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <array>
#include <utility>

namespace quorlin::link {
namespace {

constexpr std::array<std::pair<int, unsigned>, 9> kStandardSpeeds{{
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
}};

} // namespace

bool SetSerialSpeed(int fd, int baud)
{
    if (baud <= 0)
        return false;
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return false;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    unsigned code = BOTHER;
    for (const auto& [rate, constant] : kStandardSpeeds)
        if (rate == baud)
            code = constant;
    t.c_cflag |= code;
    t.c_ispeed = t.c_ospeed = static_cast<speed_t>(baud);
    return ::ioctl(fd, TCSETS2, &t) == 0;
}

int SerialSpeed(int fd)
{
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return -1;
    return static_cast<int>(t.c_ospeed);
}

} // namespace quorlin::link
