#include "console/Log.h"

#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <chrono>
#include <mutex>
#include <thread>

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

// Lets the queue empty so that the END banner cannot overtake a record still being written.
void WaitForQueue(spdlog::details::thread_pool& pool)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(1);
    while (pool.queue_size() > 0 && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(1));
    std::this_thread::sleep_for(milliseconds(2));
}

} // namespace

void Start(const std::filesystem::path& file, bool console, std::vector<spdlog::sink_ptr> extraSinks)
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
        pool = std::make_shared<spdlog::details::thread_pool>(kQueueRecords, kWriterThreads);
        logger = std::make_shared<spdlog::async_logger>("", sinks.begin(), sinks.end(), pool,
                                                        spdlog::async_overflow_policy::block);
        logger->set_level(spdlog::level::debug);
        logger->flush_on(spdlog::level::debug);
    } catch (const std::exception&) {
        return; // no log: the tool does not depend on it
    }
    logger->info(kBeginBanner);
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
    WaitForQueue(*pool);
    logger->info(kEndBanner);
    logger->flush();
    logger.reset();
    pool.reset(); // drains the queue and joins the writer threads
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
