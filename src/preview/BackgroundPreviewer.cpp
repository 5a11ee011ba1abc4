#include "preview/BackgroundPreviewer.h"

#include "preview/PreviewPicture.h"

namespace quorlin::preview {

BackgroundPreviewer::BackgroundPreviewer(Done done, Limits limits)
    : m_done(std::move(done)), m_limits(limits), m_thread(&BackgroundPreviewer::Loop, this)
{
}

BackgroundPreviewer::~BackgroundPreviewer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

std::uint64_t BackgroundPreviewer::Request(std::string bytes, Setup setup)
{
    std::uint64_t ticket = 0;
    {
        const std::lock_guard lock(m_mutex);
        ticket = ++m_latest;
        m_waiting = Job{ticket, std::move(bytes), setup};
    }
    m_wake.notify_all();
    return ticket;
}

bool BackgroundPreviewer::Busy() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting || m_rendering;
}

void BackgroundPreviewer::Loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_waiting; });
        if (m_quit)
            return;
        Job job = std::move(*m_waiting);
        m_waiting.reset();
        m_rendering = true;
        lock.unlock();
        const auto outdated = [&] {
            const std::lock_guard check(m_mutex);
            return m_quit || m_latest != job.ticket;
        };
        Result result;
        result.ticket = job.ticket;
        result.preview =
            PreviewBytes(std::span(reinterpret_cast<const std::uint8_t*>(job.bytes.data()), job.bytes.size()),
                         job.setup, m_limits, outdated);
        if (result.preview.stopped != StopReason::Cancelled) {
            result.picture = StackSlips(result.preview);
            if (!outdated())
                m_done(std::move(result));
        }
        lock.lock();
        m_rendering = false;
    }
}

} // namespace quorlin::preview
