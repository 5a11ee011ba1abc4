#include "link/ParallelPort.h"

#include "link/DeviceIo.h"

#include <algorithm>
#include <fcntl.h>

namespace quorlin::link {

UniqueFd OpenParallel(std::string_view name)
{
    return OpenExclusive(ResolvePortName(name, "LPT", "lp"), O_RDWR);
}

Millis ParallelWriteLimit(std::uint64_t length)
{
    return Millis(static_cast<long long>(std::min<std::uint64_t>(length, 1ULL << 40)) + 2000);
}

} // namespace quorlin::link
