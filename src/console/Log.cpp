#include "console/Log.h"

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace quorlin::logger {
namespace {

// The records on their way to the sinks and the threads that write them. The queue grows with
// the records waiting, up to its capacity, where a writer waits for a free place: a full queue
// never drops a record, and an idle one costs nothing to make (a queue built whole at the start
// took a window's start-up 80 ms). The writer threads start with the first record: a run that
// logs nothing but its banners (quorlinctl --version) neither starts nor joins a thread.
class RecordQueue {
public:
    RecordQueue(std::size_t capacity, std::vector<spdlog::sink_ptr> sinks, spdlog::level::level_enum flushLevel)
        : m_capacity(capacity), m_sinks(std::move(sinks)), m_flushLevel(flushLevel)
    {
    }

    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    // Writes what is queued, then joins the writer threads.
    ~RecordQueue()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_queued.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void Push(const spdlog::details::log_msg& msg)
    {
        spdlog::details::log_msg_buffer record(msg); // copied before the lock: the caller's text may be long
        std::unique_lock lock(m_mutex);
        StartWriters();
        if (m_threads.empty()) {
            lock.unlock();
            Write(record); // no writer thread could start: the caller writes its own record
            return;
        }
        m_taken.wait(lock, [this] { return m_records.size() < m_capacity; });
        m_records.push_back(std::move(record));
        lock.unlock();
        m_queued.notify_one();
    }

private:
    // Called with m_mutex held.
    void StartWriters()
    {
        if (!m_threads.empty())
            return;
        try {
            for (std::size_t i = 0; i < kWriterThreads; ++i)
                m_threads.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
            // Fewer writers, or none; see Push.
        }
    }

    void Serve()
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return m_stopping || !m_records.empty(); });
            if (m_records.empty())
                return; // stopping, and everything is written
            const spdlog::details::log_msg_buffer record = std::move(m_records.front());
            m_records.pop_front();
            lock.unlock();
            m_taken.notify_one();
            Write(record);
        }
    }

    void Write(const spdlog::details::log_msg& record)
    {
        for (const spdlog::sink_ptr& sink : m_sinks) {
            if (!sink->should_log(record.level))
                continue;
            try {
                sink->log(record);
                if (record.level >= m_flushLevel)
                    sink->flush();
            } catch (const std::exception&) {
                // A record that cannot be written is lost; the tool never depends on its log.
            }
        }
    }

    const std::size_t m_capacity;
    const std::vector<spdlog::sink_ptr> m_sinks;
    const spdlog::level::level_enum m_flushLevel;
    std::mutex m_mutex;
    std::condition_variable m_queued; // a record came, or the log stops
    std::condition_variable m_taken;  // a place came free
    std::deque<spdlog::details::log_msg_buffer> m_records;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// Hands each record to the queue; the call returns before the record reaches a sink. A record
// that comes after the queue has stopped is dropped.
class QueuedLogger final : public spdlog::logger {
public:
    QueuedLogger(std::string name, std::vector<spdlog::sink_ptr> sinks, std::weak_ptr<RecordQueue> queue)
        : spdlog::logger(std::move(name), sinks.begin(), sinks.end()), m_queue(std::move(queue))
    {
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        if (const auto queue = m_queue.lock())
            queue->Push(msg);
    }

    void flush_() override {} // the writer threads flush each record

private:
    std::weak_ptr<RecordQueue> m_queue;
};

// The logging object: created on first use, holding the logger and its own record queue so that
// shutting down joins exactly the threads this log started.
struct LogService {
    std::mutex mutex;
    std::shared_ptr<RecordQueue> queue;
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
    std::shared_ptr<RecordQueue> queue;
    std::shared_ptr<spdlog::logger> logger;
    try {
        std::filesystem::create_directories(file.parent_path());
        std::vector<spdlog::sink_ptr> sinks{
            std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file.string(), kRotateBytes, kRotatedFiles, false)};
        if (console)
            sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
        sinks.insert(sinks.end(), extraSinks.begin(), extraSinks.end());
        queue = std::make_shared<RecordQueue>(queueRecords, sinks, spdlog::level::debug);
        logger = std::make_shared<QueuedLogger>(name, sinks, queue);
        logger->set_level(spdlog::level::debug);
    } catch (const std::exception&) {
        return; // no log: the tool does not depend on it
    }
    WriteBanner(logger->sinks(), kBeginBanner);
    std::lock_guard lock(Service().mutex);
    Service().queue = std::move(queue);
    Service().logger = std::move(logger);
}

void Shutdown()
{
    std::shared_ptr<RecordQueue> queue;
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard lock(Service().mutex);
        queue = std::move(Service().queue);
        logger = std::move(Service().logger);
    }
    if (!logger)
        return;
    const std::vector<spdlog::sink_ptr> sinks = logger->sinks();
    logger.reset();
    queue.reset(); // writes what is queued, then joins the writer threads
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
