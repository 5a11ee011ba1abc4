#pragma once

#include <spdlog/sinks/base_sink.h>

#include <mutex>
#include <string>
#include <vector>

namespace quorlin::test {

// A log sink that keeps every record so a test can check level, text and source function.
struct LogRecord {
    spdlog::log_clock::time_point time;
    spdlog::level::level_enum level;
    std::string message;
    std::string function; // empty when the record has no source location
    std::string file;
};

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // In the order they were made: two writer threads may deliver them out of order.
    std::vector<LogRecord> records();
    // Records other than the BEGIN and END banners.
    std::vector<LogRecord> recordsWithoutBanners();

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    std::vector<LogRecord> m_records;
};

} // namespace quorlin::test
