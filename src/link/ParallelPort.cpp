#include "link/ParallelPort.h"

#include "link/DeviceIo.h"

#include <fcntl.h>

namespace quorlin::link {

UniqueFd OpenParallel(std::string_view name)
{
    return OpenExclusive(ResolvePortName(name, "LPT", "lp"), O_RDWR);
}

bool WriteParallel(int fd, const std::uint8_t* data, std::size_t length)
{
    Purge(fd);
    const Millis total(static_cast<long long>(length) + 2000);
    return WriteBlock(fd, data, length, total, total);
}

} // namespace quorlin::link
