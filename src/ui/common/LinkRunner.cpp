#include "ui/common/LinkRunner.h"

#include "console/Translate.h"
#include "link/PrinterLink.h"

#include <QPointer>

namespace quorlin::ui {
namespace {

LinkRunner* g_current = nullptr;

// Runs `call` on the runner's thread unless the runner is gone by then.
template <typename Call> void OnWindowThread(LinkRunner* runner, Call&& call)
{
    QMetaObject::invokeMethod(
        runner,
        [self = QPointer(runner), call = std::forward<Call>(call)]() mutable {
            if (self)
                call();
        },
        Qt::QueuedConnection);
}

} // namespace

LinkRunner::LinkRunner(QObject* parent) : QObject(parent), m_worker(std::make_unique<LinkWorker>())
{
    g_current = this;
}

LinkRunner::~LinkRunner()
{
    if (g_current == this)
        g_current = nullptr;
    m_worker.reset(); // stops the job and joins; queued callbacks find the runner gone
}

LinkRunner* LinkRunner::Current()
{
    return g_current;
}

bool LinkRunner::start(Job job, std::function<void(const LinkResult&)> done, Display display)
{
    JobCallbacks callbacks;
    callbacks.progress = [this](std::int64_t at, std::int64_t total) {
        OnWindowThread(this, [this, at, total] { emit progress(at, total); });
    };
    callbacks.finished = [this, done = std::move(done)](const LinkResult& result) {
        // The job has ended before its outcome shows: a box that `done` opens stands over a
        // window whose busy bar and pointer have stopped.
        OnWindowThread(this, [this, done, result] {
            emit jobFinished(result.ok());
            if (done)
                done(result);
        });
    };
    if (!m_worker->Start(std::move(job), std::move(callbacks))) {
        ShowNotice(TranslateU8("The printer is still busy with the previous command; wait for it or press Stop."));
        return false;
    }
    m_display = display;
    emit jobStarted();
    return true;
}

void LinkRunner::post(std::function<void()> task)
{
    m_worker->Post(std::move(task));
}

LinkResult LinkRunner::call(std::function<LinkResult()> step)
{
    return m_worker->Call(std::move(step));
}

void LinkRunner::stop()
{
    m_worker->Stop();
}

bool LinkRunner::busy() const
{
    return m_worker->Busy();
}

void LinkRunner::waitIdle()
{
    m_worker->WaitIdle();
}

} // namespace quorlin::ui
