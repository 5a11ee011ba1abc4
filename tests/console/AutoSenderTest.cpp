#include "console/AutoSender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace quorlin {
namespace {

using namespace std::chrono_literals;

// A printer that accepts `accept` blocks and then goes away, as an unplugged one does.
struct FakeLink {
    std::mutex mutex;
    std::vector<std::string> blocks;
    std::vector<std::string> reports;
    std::string status;
    std::int64_t total = 0;
    int accept = 1 << 30;
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> finished{0};

    bool waitReports(std::size_t n)
    {
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard lock(mutex);
                if (reports.size() >= n)
                    return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    bool waitFinished(int n)
    {
        for (int i = 0; i < 5000 && finished < n; ++i)
            std::this_thread::sleep_for(1ms);
        return finished == n;
    }

    AutoSendHooks hooks()
    {
        return {[this](std::string_view b) {
                    if (inFlight.fetch_add(1) != 0)
                        overlapped = true;
                    std::this_thread::sleep_for(1ms);
                    std::lock_guard lock(mutex);
                    --inFlight;
                    if (static_cast<int>(blocks.size()) >= accept) {
                        status = "COM1 send data failed!";
                        return false;
                    }
                    blocks.emplace_back(b);
                    total += static_cast<std::int64_t>(b.size());
                    return true;
                },
                [this] {
                    std::lock_guard lock(mutex);
                    return status;
                },
                [this](const std::string& line) {
                    std::lock_guard lock(mutex);
                    status = line;
                    reports.push_back(line);
                },
                [this] {
                    std::lock_guard lock(mutex);
                    return total;
                },
                [this] { ++finished; }};
    }
};

TEST(AutoSenderTest, RepeatsUntilTheSendFailsAndReportsTheFailure)
{
    FakeLink link;
    link.accept = 3;
    AutoSender sender(link.hooks());
    sender.Start("ABC", 1ms);
    ASSERT_TRUE(link.waitFinished(1));
    EXPECT_FALSE(sender.Running());
    EXPECT_EQ(link.blocks, (std::vector<std::string>{"ABC", "ABC", "ABC"}));
    ASSERT_EQ(link.reports.size(), 4u);
    EXPECT_EQ(link.reports[2], "The number of sent: 3,sended bytes:9");
    EXPECT_EQ(link.reports[3], "Automatic sending thread was exit!   COM1 send data failed!");
}

TEST(AutoSenderTest, StopEndsThePauseAndARestartNeverRunsTwoWorkers)
{
    FakeLink link;
    AutoSender sender(link.hooks());
    sender.Start("A", 1h); // a pause far longer than the test
    ASSERT_TRUE(link.waitReports(1));
    sender.Start("B", 1ms);
    std::this_thread::sleep_for(50ms);
    sender.Stop();
    ASSERT_TRUE(link.waitFinished(2)); // the first worker ended before the second began
    EXPECT_FALSE(link.overlapped);
    ASSERT_FALSE(link.blocks.empty());
    EXPECT_EQ(link.blocks.front(), "A");
    EXPECT_EQ(link.blocks.back(), "B");
}

} // namespace
} // namespace quorlin
