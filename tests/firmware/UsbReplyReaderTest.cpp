// The USB reply reader over a read function that hands out scripted chunks.
#include "firmware/UsbReplyReader.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace quorlin::firmware {
namespace {

using namespace std::chrono_literals;

// Chunks the reader will be given, one per read; -1 as a chunk's first value fails the read.
class Script {
public:
    void Push(std::vector<int> chunk)
    {
        std::lock_guard lock(m_lock);
        m_chunks.push_back(std::move(chunk));
    }
    long Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
    {
        {
            std::lock_guard lock(m_lock);
            if (!m_chunks.empty()) {
                auto chunk = std::move(m_chunks.front());
                m_chunks.pop_front();
                if (!chunk.empty() && chunk[0] < 0)
                    return -1;
                const std::size_t n = std::min(chunk.size(), buffer.size());
                for (std::size_t i = 0; i < n; ++i)
                    buffer[i] = static_cast<std::uint8_t>(chunk[i]);
                return static_cast<long>(n);
            }
        }
        std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(5)));
        return 0;
    }
    bool Drained()
    {
        std::lock_guard lock(m_lock);
        return m_chunks.empty();
    }

private:
    std::mutex m_lock;
    std::deque<std::vector<int>> m_chunks;
};

std::vector<int> Counting(int from, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back((from + i) & 0xFF);
    return out;
}

template <typename Pred> bool WaitUntil(Pred pred)
{
    for (int i = 0; i < 500 && !pred(); ++i)
        std::this_thread::sleep_for(10ms);
    return pred();
}

TEST(UsbReplyReader, KeepsTheFirst256BytesAndDropsTheRest)
{
    Script script;
    UsbReplyReader reader([&](auto buffer, auto timeout) { return script.Read(buffer, timeout); });
    script.Push(Counting(0, 200));
    script.Push(Counting(200, 100));
    ASSERT_TRUE(WaitUntil([&] { return reader.Dropped() == 44; }));
    EXPECT_EQ(reader.Count(), UsbReplyReader::kCapacity);

    // The worker takes from the start of the buffer and empties it; new bytes start afresh.
    std::vector<std::uint8_t> out(4);
    EXPECT_EQ(reader.Take(out), 4u);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(reader.Count(), 0u);
    script.Push({'Y', 'e', 's'});
    ASSERT_TRUE(WaitUntil([&] { return reader.Count() == 3; }));
    std::vector<std::uint8_t> reply(16);
    EXPECT_EQ(reader.Take(reply), 3u);
    EXPECT_EQ(std::string(reply.begin(), reply.begin() + 3), "Yes");
}

TEST(UsbReplyReader, DiscardEmptiesTheBuffer)
{
    Script script;
    UsbReplyReader reader([&](auto buffer, auto timeout) { return script.Read(buffer, timeout); });
    script.Push(Counting(7, 10));
    ASSERT_TRUE(WaitUntil([&] { return reader.Count() == 10; }));
    reader.Discard();
    EXPECT_EQ(reader.Count(), 0u);
    EXPECT_FALSE(reader.Failed());
}

TEST(UsbReplyReader, StopsWhenTheHandleFails)
{
    Script script;
    UsbReplyReader reader([&](auto buffer, auto timeout) { return script.Read(buffer, timeout); });
    script.Push({'O', 'K'});
    script.Push({-1});
    script.Push({'X'}); // never read: the reader has stopped
    ASSERT_TRUE(WaitUntil([&] { return reader.Failed(); }));
    EXPECT_EQ(reader.Count(), 2u);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(script.Drained());
}

} // namespace
} // namespace quorlin::firmware
