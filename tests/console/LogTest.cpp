#include "console/Log.h"

#include "support/CaptureSink.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <sstream>
#include <thread>
#include <utility>

namespace quorlin {
namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(LogTest, CreatesFolderAndFramesTheRunWithBanners)
{
    test::TempDir dir;
    const auto file = dir / "state/quorlin/logs/app.log";
    logger::Start(file, false);
    QUORLIN_LOG(logger::Level::warn, "Translate_Init", "answer {}", 42);
    logger::log_stream(spdlog::source_loc{__FILE__, __LINE__, "CDlgAutoIp::PostMsg"}, logger::Level::err, "udp error: ")
        << "bad " << 7;
    logger::Shutdown();

    const auto lines = Lines(test::ReadFile(file));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines.front().find("[info] -----------------------[ BEGIN ]-------------------"), std::string::npos);
    // Two writer threads may swap neighbouring records.
    std::vector<std::string> middle{lines[1], lines[2]};
    if (middle[0].find("[error]") == std::string::npos)
        std::swap(middle[0], middle[1]);
    EXPECT_NE(middle[0].find("[error] [LogTest.cpp:"), std::string::npos) << middle[0];
    EXPECT_NE(middle[0].find("udp error: bad 7"), std::string::npos);
    EXPECT_NE(middle[1].find("[warning] [LogTest.cpp:"), std::string::npos) << middle[1];
    EXPECT_NE(middle[1].find("] answer 42"), std::string::npos);
    EXPECT_NE(lines.back().find("[info] -----------------------[ END ]-------------------"), std::string::npos);
    // Banners carry no source location.
    EXPECT_EQ(lines.front().find(".cpp:"), std::string::npos);

    QUORLIN_LOG(logger::Level::warn, "Translate_Init", "after shutdown");
    EXPECT_EQ(Lines(test::ReadFile(file)).size(), 4u);
}

TEST(LogTest, RotatesAtTwoMebibytesKeepingFiveOlderFiles)
{
    test::TempDir dir;
    const auto file = dir / "logs/app.log";
    logger::Start(file, false);
    const std::string payload(1000, 'r');
    for (int i = 0; i < 8 * 2200; ++i) // about 8.5 files' worth
        QUORLIN_LOG(logger::Level::debug, "Fill", "{} {}", i, payload);
    logger::Shutdown();

    for (int n = 1; n <= 5; ++n) {
        const auto rotated = dir / ("logs/app." + std::to_string(n) + ".log");
        ASSERT_TRUE(std::filesystem::exists(rotated)) << rotated;
        EXPECT_LE(std::filesystem::file_size(rotated), logger::kRotateBytes);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "logs/app.6.log"));
    const auto last = Lines(test::ReadFile(file));
    ASSERT_FALSE(last.empty());
    EXPECT_NE(last.back().find("[ END ]"), std::string::npos);
}

TEST(LogTest, CarriesOnWithoutALogWhenTheFolderCannotBeMade)
{
    test::TempDir dir;
    test::WriteFile(dir / "blocker", "a file, not a folder");
    logger::Start(dir / "blocker/logs/app.log", false);
    EXPECT_EQ(logger::Current(), nullptr);
    QUORLIN_LOG(logger::Level::warn, "Translate_Init", "dropped");
    logger::Shutdown();
}

TEST(LogTest, RecordsReachExtraSinksWithTheirFunctionName)
{
    test::TempDir dir;
    auto sink = std::make_shared<test::CaptureSink>();
    logger::Start(dir / "logs/app.log", false, {sink});
    QUORLIN_LOG(logger::Level::info, "CDlgAutoIp::PostMsg", "udp sendto length = {}", 10);
    logger::Shutdown();
    const auto records = sink->recordsWithoutBanners();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].function, "CDlgAutoIp::PostMsg");
    EXPECT_EQ(records[0].message, "udp sendto length = 10");
    EXPECT_EQ(records[0].level, logger::Level::info);
}

// Holds the records back (the banners pass) until the test opens it, counting those held.
class GateSink : public test::CaptureSink {
public:
    void Open()
    {
        std::lock_guard lock(m_gateMutex);
        m_open = true;
        m_changed.notify_all();
    }

    void WaitForHeld(int count)
    {
        std::unique_lock lock(m_gateMutex);
        m_changed.wait(lock, [&] { return m_held >= count; });
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        if (msg.source.funcname) {
            std::unique_lock lock(m_gateMutex);
            ++m_held;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_open; });
        }
        CaptureSink::sink_it_(msg);
    }

private:
    std::mutex m_gateMutex;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_open = false;
};

TEST(LogTest, AFullQueueMakesTheWriterWaitAndLosesNothing)
{
    test::TempDir dir;
    auto sink = std::make_shared<GateSink>();
    constexpr int kCapacity = 4;
    constexpr int kRecords = 200;
    logger::Start(dir / "logs/app.log", false, {sink}, {}, kCapacity);

    std::atomic<int> written = 0;
    std::thread writer([&] {
        for (int i = 0; i < kRecords; ++i) {
            QUORLIN_LOG(logger::Level::info, "Fill", "record {}", i);
            ++written;
        }
    });
    sink->WaitForHeld(1);
    // However long the sink stalls, the writer gets only the queue's places ahead of it: the record
    // at the gate, one taken by the other writer thread, and the full queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(written.load(), kCapacity + 2);
    sink->Open();
    writer.join();
    logger::Shutdown();

    const auto records = sink->recordsWithoutBanners();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kRecords));
    std::vector<bool> seen(kRecords);
    for (const auto& record : records)
        seen.at(std::stoul(record.message.substr(std::string_view("record ").size()))) = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kRecords);
}

} // namespace
} // namespace quorlin
