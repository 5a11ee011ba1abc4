#pragma once

#include "link/LinkWorker.h"

#include <QObject>

#include <functional>
#include <memory>

// The window's side of the link worker: starts jobs, hears of their progress and end on the
// window's thread, and stops them. One runner serves the main window and every dialog; the main
// window makes it, dialogs find it with Current(). Link work never runs on the window's thread.
namespace quorlin::ui {

class LinkRunner : public QObject {
    Q_OBJECT

public:
    explicit LinkRunner(QObject* parent = nullptr);
    // Stops the running job and waits for the worker to end.
    ~LinkRunner() override;

    // The runner of the running program (the newest one made), or null.
    static LinkRunner* Current();

    // Who shows a job's progress and its Stop: the job bars of the open windows, or the window
    // that started it alone (the upgrade dialog, whose own bar is the one that shows a transfer).
    enum class Display { JobBars, Starter };

    // Starts `job` on the worker. While another job runs it is refused: the status area says so
    // and false is returned. When the job has ended, jobFinished is emitted and then `done` runs,
    // on the window's thread: job bars are gone before `done` shows a message or starts a job.
    bool start(Job job, std::function<void(const LinkResult&)> done = {}, Display display = Display::JobBars);
    // How the job started last shows its progress.
    Display display() const { return m_display; }

    // Link housekeeping (configuration, closing ports, hot-plug) after what is queued; never refused.
    void post(std::function<void()> task);

    // For another worker thread of the window: runs `step` on the link worker and waits for it.
    LinkResult call(std::function<LinkResult()> step);

    // Asks the running job to stop at its next block boundary or wait.
    void stop();
    bool busy() const;

    // Blocks until no job runs or waits and every queued task is done (tests, closing).
    void waitIdle();

signals:
    void jobStarted();
    void progress(qint64 done, qint64 total);
    void jobFinished(bool ok);

private:
    std::unique_ptr<LinkWorker> m_worker;
    Display m_display = Display::JobBars;
};

} // namespace quorlin::ui
