#pragma once

#include "link/LinkResult.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Link work off the caller's thread. A job is one piece of printer work (a send with its
// repetitions, a quick command, a download, an upgrade): it starts, may report progress, can be
// stopped, and ends with one LinkResult. One worker thread runs every job and task in turn, so the
// window never waits on a printer; the command line runs the same jobs with Exec, which waits.
namespace quorlin {

// What a running job sees of its surroundings. Called on the worker thread.
class JobControl {
public:
    virtual ~JobControl() = default;
    // True once Stop was asked for; a job ends at its next block boundary or wait.
    virtual bool Stopped() const = 0;
    // Work done so far out of `total` (total <= 0 when unknown).
    virtual void Progress(std::int64_t done, std::int64_t total) = 0;
};

using Job = std::function<LinkResult(JobControl&)>;

struct JobCallbacks {
    // Run on the worker thread; a window hands them on to its own thread.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    std::function<void(const LinkResult&)> finished;
};

class LinkWorker {
public:
    LinkWorker();
    // Stops the running job, lets queued tasks finish and joins the thread.
    ~LinkWorker();
    LinkWorker(const LinkWorker&) = delete;
    LinkWorker& operator=(const LinkWorker&) = delete;

    // Starts `job` unless one is already running or waiting; false when busy (nothing queued).
    // ShowStatus runs after every job, so its report reaches the status area.
    bool Start(Job job, JobCallbacks callbacks = {});

    // Runs `task` after what is already queued; never refused. For quick link housekeeping
    // (configuration, closing ports, hot-plug) that must not overtake or interleave a job.
    void Post(std::function<void()> task);

    // Runs `job` on the worker and waits for its result (the command line's way).
    LinkResult Exec(Job job, JobCallbacks callbacks = {});

    // Runs `step` on the worker after what is queued and waits for its result, without counting as
    // a job: for another worker of the window (automatic sending) whose sends must not interleave
    // with the jobs. Must not be called from the worker itself.
    LinkResult Call(std::function<LinkResult()> step);

    // Asks the running job to stop at its next block boundary or wait.
    void Stop();

    // True while a job is running or waiting to run.
    bool Busy() const;

    // Waits until the queue is empty and no job runs (tests, shutdown).
    void WaitIdle();

private:
    struct Item {
        std::function<void()> run;
        bool isJob = false;
    };
    void Loop();
    void Enqueue(Item item);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Item> m_queue;
    int m_jobs = 0; // jobs queued or running
    bool m_running = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace quorlin
