#include "link/LinkWorker.h"

#include "console/Log.h"
#include "console/Translate.h"
#include "link/PrinterLink.h"

#include <cerrno>
#include <future>
#include <new>

namespace quorlin {
namespace {

class Control final : public JobControl {
public:
    explicit Control(const JobCallbacks& callbacks) : m_callbacks(callbacks) {}
    bool Stopped() const override { return Link().StopRequested(); }
    void Progress(std::int64_t done, std::int64_t total) override
    {
        if (m_callbacks.progress)
            m_callbacks.progress(done, total);
    }

private:
    const JobCallbacks& m_callbacks;
};

// Runs one job the same way for the window and the command line: a fresh stop signal, a report
// shown at the end whatever happened, and an allocation failure turned into a failed job.
LinkResult RunJob(const Job& job, const JobCallbacks& callbacks)
{
    Link().ClearStop();
    Control control(callbacks);
    LinkResult result;
    try {
        result = job(control);
    } catch (const std::bad_alloc&) {
        result = LinkResult::Failure(LinkStatus::Failed, ENOMEM);
        SetStatusText(TranslateU8("Not enough memory for this command."));
        QUORLIN_LOG(logger::Level::err, "LinkWorker", "a job ran out of memory");
    } catch (const std::exception& e) {
        result = LinkResult::Failure(LinkStatus::Failed);
        SetStatusText(TranslateU8("The command failed:") + " " + e.what());
        QUORLIN_LOG(logger::Level::err, "LinkWorker", "a job failed: {}", e.what());
    }
    Link().ClearStop();
    ShowStatus();
    if (callbacks.finished)
        callbacks.finished(result);
    return result;
}

} // namespace

LinkWorker::LinkWorker() : m_thread(&LinkWorker::Loop, this) {}

LinkWorker::~LinkWorker()
{
    Stop();
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool LinkWorker::Start(Job job, JobCallbacks callbacks)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_jobs > 0)
            return false;
        ++m_jobs;
    }
    Enqueue({[job = std::move(job), callbacks = std::move(callbacks)] { RunJob(job, callbacks); }, true});
    return true;
}

void LinkWorker::Post(std::function<void()> task)
{
    Enqueue({std::move(task), false});
}

LinkResult LinkWorker::Exec(Job job, JobCallbacks callbacks)
{
    std::promise<LinkResult> done;
    auto result = done.get_future();
    {
        const std::lock_guard lock(m_mutex);
        ++m_jobs;
    }
    Enqueue({[&] { done.set_value(RunJob(job, callbacks)); }, true});
    return result.get();
}

LinkResult LinkWorker::Call(std::function<LinkResult()> step)
{
    std::promise<LinkResult> done;
    auto result = done.get_future();
    Post([&] {
        try {
            Link().ClearStop(); // a stop asked for an earlier job is no reason to give this up
            done.set_value(step());
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    return result.get();
}

void LinkWorker::Stop()
{
    const std::lock_guard lock(m_mutex);
    if (m_jobs > 0)
        Link().Stop();
}

bool LinkWorker::Busy() const
{
    const std::lock_guard lock(m_mutex);
    return m_jobs > 0;
}

void LinkWorker::WaitIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_running; });
}

void LinkWorker::Enqueue(Item item)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(item));
    }
    m_wake.notify_one();
}

void LinkWorker::Loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_queue.empty())
            return; // quitting once everything queued has run
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = true;
        lock.unlock();
        try {
            item.run();
        } catch (const std::exception& e) {
            QUORLIN_LOG(logger::Level::err, "LinkWorker", "a link task failed: {}", e.what());
        }
        lock.lock();
        m_running = false;
        if (item.isJob)
            --m_jobs;
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

} // namespace quorlin
