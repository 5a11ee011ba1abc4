#include "console/AutoSender.h"

#include "console/Translate.h"

namespace quorlin {
namespace {

std::string SentCountLine(int sent, std::int64_t total)
{
    return TranslateFormat("The number of sent: %d,sended bytes:%d", sent, total);
}

} // namespace

AutoSender::AutoSender(AutoSendHooks hooks) : m_hooks(std::move(hooks)) {}

AutoSender::~AutoSender()
{
    Shutdown();
}

void AutoSender::Shutdown()
{
    Stop();
    Join();
}

void AutoSender::Start(std::string block, std::chrono::milliseconds period)
{
    Shutdown();
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
        m_alive = true;
    }
    m_worker = std::thread(&AutoSender::Run, this, std::move(block), period);
}

void AutoSender::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_wake.notify_all();
}

bool AutoSender::Running() const
{
    std::lock_guard lock(m_mutex);
    return m_alive;
}

void AutoSender::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

void AutoSender::Run(std::string block, std::chrono::milliseconds period)
{
    int sent = 0;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_running)
                break;
        }
        if (!m_hooks.send(block))
            break;
        ++sent;
        m_hooks.report(SentCountLine(sent, m_hooks.sentTotal()));
        std::unique_lock lock(m_mutex);
        // The pause ends early when the box is cleared, so stopping never waits a whole period.
        m_wake.wait_for(lock, period, [this] { return !m_running; });
    }
    m_hooks.report(TranslateU8("Automatic sending thread was exit!") + "   " + m_hooks.lastReport());
    {
        std::lock_guard lock(m_mutex);
        m_alive = false;
    }
    if (m_hooks.finished)
        m_hooks.finished();
}

} // namespace quorlin
