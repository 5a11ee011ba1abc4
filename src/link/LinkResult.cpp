#include "link/LinkResult.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace quorlin {

LinkResult LinkResult::FromErrno(int error)
{
    switch (error) {
    case 0:
        return Success();
    case ETIMEDOUT:
        return Failure(LinkStatus::TimedOut, error);
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
        return Failure(LinkStatus::Refused, error);
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ENODEV:
    case ENXIO:
    case EIO:
    case ESHUTDOWN:
        return Failure(LinkStatus::Gone, error);
    case EBUSY:
    case EWOULDBLOCK:
        return Failure(LinkStatus::Busy, error);
    case EBADF:
        return Failure(LinkStatus::NotOpen, error);
    case ECANCELED:
        return Failure(LinkStatus::Cancelled, error);
    default:
        return Failure(LinkStatus::Failed, error);
    }
}

std::string_view LinkStatusName(LinkStatus status)
{
    static constexpr std::array<std::string_view, 8> kNames{"ok",   "timed-out", "refused",   "gone",
                                                            "busy", "not-open",  "cancelled", "failed"};
    return kNames[static_cast<std::size_t>(status)];
}

std::string DescribeResult(const LinkResult& result)
{
    if (result.error == EWOULDBLOCK || result.error == EBUSY)
        return "held by another program";
    if (result.error != 0)
        return strerrordesc_np(result.error) ? strerrordesc_np(result.error) : std::to_string(result.error);
    static constexpr std::array<std::string_view, 8> kWords{
        "done",    "timed out", "connection refused", "device or connection gone", "busy", "not open",
        "stopped", "failed"};
    return std::string(kWords[static_cast<std::size_t>(result.status)]);
}

} // namespace quorlin
