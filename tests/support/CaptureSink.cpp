#include "support/CaptureSink.h"

#include "console/Log.h"

#include <algorithm>

namespace quorlin::test {

void CaptureSink::sink_it_(const spdlog::details::log_msg& msg)
{
    m_records.push_back({msg.time, msg.level, std::string(msg.payload.data(), msg.payload.size()),
                         msg.source.funcname ? msg.source.funcname : "",
                         msg.source.filename ? msg.source.filename : ""});
}

std::vector<LogRecord> CaptureSink::records()
{
    std::lock_guard lock(mutex_);
    std::vector<LogRecord> sorted = m_records;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LogRecord& a, const LogRecord& b) { return a.time < b.time; });
    return sorted;
}

std::vector<LogRecord> CaptureSink::recordsWithoutBanners()
{
    std::vector<LogRecord> out;
    for (LogRecord& r : records())
        if (r.message != logger::kBeginBanner && r.message != logger::kEndBanner)
            out.push_back(std::move(r));
    return out;
}

} // namespace quorlin::test
