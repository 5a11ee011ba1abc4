#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a link operation came to. Code decides on the result; the report line people read stays in
// StatusText. A result starts as Failed, so a path that forgets to set it never reports success.
namespace quorlin {

enum class LinkStatus {
    Ok,
    TimedOut,  // nothing moved within the limit, or no answer to a connection attempt
    Refused,   // the peer refused the connection, or no route leads to it
    Gone,      // the device was removed or the connection reset or closed by the peer
    Busy,      // another program holds the port
    NotOpen,   // no channel to use: none opened, no port kind chosen, nothing to read from
    Cancelled, // stopped on request
    Failed,    // any other failure: no such device, no permission, a bad address, an I/O error
};

struct LinkResult {
    LinkStatus status = LinkStatus::Failed;
    int error = 0;         // the system's errno where there is one
    std::size_t count = 0; // bytes moved: sent on success, read by a read (0 = nothing yet)

    bool ok() const { return status == LinkStatus::Ok; }
    explicit operator bool() const { return ok(); }

    static LinkResult Success(std::size_t count = 0) { return {LinkStatus::Ok, 0, count}; }
    static LinkResult Failure(LinkStatus status, int error = 0) { return {status, error, 0}; }
    // The status that errno `error` stands for, with the errno kept.
    static LinkResult FromErrno(int error);
};

// A short lower-case word for scripts and logs: "ok", "timed-out", "refused", "gone", "busy",
// "not-open", "cancelled", "failed".
std::string_view LinkStatusName(LinkStatus status);

// The reason in words, for people: the system's text for the errno where there is one
// ("Permission denied"), else the status in words.
std::string DescribeResult(const LinkResult& result);

} // namespace quorlin
