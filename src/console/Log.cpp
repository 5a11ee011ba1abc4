#include "console/Log.h"

#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <mutex>

namespace quorlin::logger {
namespace {

// The logging object: created on first use, holding the logger and its own writer pool so that
// shutting down joins exactly the threads this log started.
struct LogService {
    std::mutex mutex;
    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<spdlog::logger> logger;
};

LogService& Service()
{
    static LogService service;
    return service;
}

// The banners bypass the queue: with two writer threads a queued record may be overtaken, and
// BEGIN must be the first line of a run and END the last.
void WriteBanner(const std::vector<spdlog::sink_ptr>& sinks, const char* banner)
{
    const spdlog::details::log_msg msg(spdlog::source_loc{}, "", spdlog::level::info, banner);
    for (const auto& sink : sinks) {
        sink->log(msg);
        sink->flush();
    }
}

} // namespace

void Start(const std::filesystem::path& file, bool console, std::vector<spdlog::sink_ptr> extraSinks,
           const std::string& name, std::size_t queueRecords)
{
    Shutdown();
    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<spdlog::logger> logger;
    try {
        std::filesystem::create_directories(file.parent_path());
        std::vector<spdlog::sink_ptr> sinks{
            std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file.string(), kRotateBytes, kRotatedFiles, false)};
        if (console)
            sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
        sinks.insert(sinks.end(), extraSinks.begin(), extraSinks.end());
        pool = std::make_shared<spdlog::details::thread_pool>(queueRecords, kWriterThreads);
        logger = std::make_shared<spdlog::async_logger>(name, sinks.begin(), sinks.end(), pool,
                                                        spdlog::async_overflow_policy::block);
        logger->set_level(spdlog::level::debug);
        logger->flush_on(spdlog::level::debug);
    } catch (const std::exception&) {
        return; // no log: the tool does not depend on it
    }
    WriteBanner(logger->sinks(), kBeginBanner);
    std::lock_guard lock(Service().mutex);
    Service().pool = std::move(pool);
    Service().logger = std::move(logger);
}

void Shutdown()
{
    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard lock(Service().mutex);
        pool = std::move(Service().pool);
        logger = std::move(Service().logger);
    }
    if (!logger)
        return;
    const std::vector<spdlog::sink_ptr> sinks = logger->sinks();
    logger.reset();
    pool.reset(); // writes what is queued, then joins the writer threads
    WriteBanner(sinks, kEndBanner);
}

std::shared_ptr<spdlog::logger> Current()
{
    std::lock_guard lock(Service().mutex);
    return Service().logger;
}

log_stream::log_stream(spdlog::source_loc where, Level level, std::string prefix)
    : m_where(where), m_level(level), m_prefix(std::move(prefix))
{
}

log_stream::~log_stream()
{
    Write(m_where, m_level, "{}{}", m_prefix, m_text.str());
}

} // namespace quorlin::logger
