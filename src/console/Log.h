#pragma once

#include <spdlog/logger.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The process-wide diagnostic log: asynchronous, one rotating file, never shown to the user.
// Records written before Start() or after Shutdown() are dropped. Safe to call from any thread.
namespace quorlin::logger {

using Level = spdlog::level::level_enum;

inline constexpr std::size_t kQueueRecords = 65536;
inline constexpr std::size_t kWriterThreads = 2;
inline constexpr std::size_t kRotateBytes = 2097152;
inline constexpr std::size_t kRotatedFiles = 5;
inline constexpr const char* kBeginBanner = "-----------------------[ BEGIN ]-------------------";
inline constexpr const char* kEndBanner = "-----------------------[ END ]-------------------";

// Builds the logger (creating the file's folders) and writes the BEGIN banner. When the folder
// or file cannot be created the tool carries on without a log. `extraSinks` lets tests watch
// the records as they are written. A `name` shows in every line (the command line names itself so
// that its records stand out from the window's in the shared file). `queueRecords`: the most
// records that wait for the writer threads; the queue grows up to it, and a writer that finds it
// full waits for a free place.
void Start(const std::filesystem::path& file, bool console, std::vector<spdlog::sink_ptr> extraSinks = {},
           const std::string& name = {}, std::size_t queueRecords = kQueueRecords);

// Writes the END banner, waits until every record is on disk and stops the writer threads.
void Shutdown();

// The running logger, or null while the log is not running.
std::shared_ptr<spdlog::logger> Current();

template <typename... Args>
void Write(spdlog::source_loc where, Level level, spdlog::format_string_t<Args...> format, Args&&... args)
{
    if (auto log = Current())
        log->log(where, level, format, std::forward<Args>(args)...);
}

// A record built with stream insertion; written as prefix + text when it goes out of scope.
class log_stream {
public:
    log_stream(spdlog::source_loc where, Level level, std::string prefix);
    log_stream(const log_stream&) = delete;
    log_stream& operator=(const log_stream&) = delete;
    ~log_stream();

    template <typename T> log_stream& operator<<(const T& value)
    {
        m_text << value;
        return *this;
    }

private:
    spdlog::source_loc m_where;
    Level m_level;
    std::string m_prefix;
    std::ostringstream m_text;
};

} // namespace quorlin::logger

// A record that names the function it comes from; the file and line are the call's own.
#define QUORLIN_LOG(level, function, ...)                                                                              \
    ::quorlin::logger::Write(::spdlog::source_loc{__FILE__, __LINE__, function}, level, __VA_ARGS__)
