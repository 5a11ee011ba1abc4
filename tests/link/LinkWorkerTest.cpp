// Jobs on the link worker: one at a time, conversations that nobody interleaves, and a Stop that
// ends a connection attempt at once.
#include "LinkFixture.h"

#include "link/LinkWorker.h"
#include "link/PrinterJobs.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace quorlin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LinkWorkerTest : public test::LinkTest {
protected:
    void UseAddress(const char* address, std::uint16_t port = kPrinterPort)
    {
        test::Reconfigure([&](PortConfig& c) {
            c.printerAddress = *ParseIpv4(address);
            c.printerPort = port;
        });
    }
};

// A listener whose one-place queue is already taken: further connection attempts get no answer
// at all, as from a printer that is switched off.
class SilentListener {
public:
    explicit SilentListener(const char* address)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(kPrinterPort);
        ::inet_pton(AF_INET, address, &sa.sin_addr);
        EXPECT_EQ(::bind(m_listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        EXPECT_EQ(::listen(m_listen, 0), 0);
        for (int& filler : m_fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        }
        std::this_thread::sleep_for(50ms);
    }
    ~SilentListener()
    {
        for (int filler : m_fillers)
            ::close(filler);
        ::close(m_listen);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

private:
    int m_listen = -1;
    int m_fillers[2] = {-1, -1};
};

TEST_F(LinkWorkerTest, OneJobAtATimeAndExecWaitsForItsResult)
{
    test::Listener listener("127.0.35.1");
    UseAddress("127.0.35.1");
    LinkWorker worker;
    std::promise<void> release;
    auto released = release.get_future().share();
    ASSERT_TRUE(worker.Start([released](JobControl&) {
        released.wait();
        return SendData("first");
    }));
    EXPECT_TRUE(worker.Busy());
    EXPECT_FALSE(worker.Start(jobs::SendFixed("refused"))) << "a second job is refused, not queued";
    release.set_value();
    worker.WaitIdle();
    EXPECT_FALSE(worker.Busy());
    const LinkResult second = worker.Exec(jobs::SendFixed("second"));
    EXPECT_TRUE(second);
    EXPECT_EQ(second.count, 6u);
    const int peer = listener.accept();
    EXPECT_EQ(test::ReadSome(peer, 11), "firstsecond");
    ::close(peer);
}

// A conversation holds the link: another thread's send waits until it has ended, so its bytes
// never land between the conversation's.
TEST_F(LinkWorkerTest, ASessionKeepsOtherSendsOut)
{
    test::Listener listener("127.0.35.2");
    UseAddress("127.0.35.2");
    LinkWorker worker;
    std::promise<void> holding;
    auto conversation = std::async(std::launch::async, [&] {
        const auto session = Link().Session();
        SendData("<ask>");
        holding.set_value();
        std::this_thread::sleep_for(300ms); // waits for the printer's answer
        SendData("<tell>");
    });
    holding.get_future().wait();
    EXPECT_TRUE(worker.Exec(jobs::SendFixed("[other]")));
    conversation.get();
    const int peer = listener.accept();
    EXPECT_EQ(test::ReadSome(peer, 18), "<ask><tell>[other]");
    ::close(peer);
}

// Stop during a connection attempt to a printer that never answers: the attempt is abandoned at
// once and the job says so.
TEST_F(LinkWorkerTest, StopAbandonsAConnectionAttempt)
{
    const SilentListener silent("127.0.35.3");
    UseAddress("127.0.35.3");
    test::Reconfigure([](PortConfig& c) { c.connectTimeout = 30s; });
    LinkWorker worker;
    std::promise<LinkResult> done;
    ASSERT_TRUE(worker.Start(jobs::SendFixed("x"), {{}, [&](const LinkResult& r) { done.set_value(r); }}));
    std::this_thread::sleep_for(300ms);
    const auto stopped = Clock::now();
    worker.Stop();
    auto result = done.get_future();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_LT(Clock::now() - stopped, 1s); // generous for a loaded machine; the worker polls in 50 ms slices
    EXPECT_EQ(result.get().status, LinkStatus::Cancelled);
    EXPECT_EQ(StatusText(), "Stopped while connecting to 127.0.35.3:9100");
    EXPECT_FALSE(Link().IsOpen(PortKind::NET));

    // The stop is over with that job: the next one runs normally.
    test::Listener listener("127.0.35.4");
    UseAddress("127.0.35.4");
    EXPECT_TRUE(worker.Exec(jobs::SendFixed("next")));
}

// A job that runs out of memory fails with a clear report instead of ending the program.
TEST_F(LinkWorkerTest, AllocationFailureFailsTheJob)
{
    LinkWorker worker;
    const LinkResult result = worker.Exec([](JobControl&) -> LinkResult { throw std::bad_alloc(); });
    EXPECT_EQ(result.status, LinkStatus::Failed);
    EXPECT_EQ(result.error, ENOMEM);
    EXPECT_EQ(StatusText(), "Not enough memory for this command.");
    EXPECT_EQ(shown.back(), StatusText()) << "the job's report is shown";
}

} // namespace
} // namespace quorlin
