// The upgrade holds the firmware file once in memory: the blocks go out of the checked file's
// own bytes through the link, never through a copy. This program replaces the global operator
// new to watch what the upgrade's thread allocates while a 1 MiB file goes out.
#include "UpgradePrinter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local bool t_watching = false;
std::atomic<std::size_t> g_largest{0};
std::atomic<std::size_t> g_total{0};

} // namespace

void* operator new(std::size_t size)
{
    if (t_watching) {
        g_total += size;
        std::size_t seen = g_largest.load();
        while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace quorlin::firmware::test {
namespace {

TEST(UpgradeMemory, TheFileGoesOutOfItsOwnBytesOnEveryPortThatAnswers)
{
    StartSockets();
    UpgradePrinter printer("127.46.16.2");
    LinkWorker worker;
    int upgrades = 0;
    for (const PortKind kind : {PortKind::NET, PortKind::COM, PortKind::USB}) {
        CheckedFirmware firmware = LoadCheckedSample("short-1m.fmw");
        const std::size_t length = firmware.file->Bytes().size();
        Link().Configure(printer.ConfigFor(kind));
        auto report = std::make_shared<UpgradeReport>();
        const Job upgrade = UpgradeFirmware({std::move(firmware), kind, MessageLanguage::English, {}}, report);
        g_largest = 0;
        g_total = 0;
        worker.Exec([&](JobControl& job) {
            t_watching = true;
            const LinkResult result = upgrade(job);
            t_watching = false;
            return result;
        });
        ASSERT_EQ(report->message, "Upgrade is complete !") << static_cast<int>(kind);
        ASSERT_TRUE(printer.UpgradesReach(++upgrades));
        // Reply buffers and report lines only: nothing near a block's worth of the file at once,
        // and all of it together far below one copy of the file.
        EXPECT_LT(g_largest.load(), 4096u) << static_cast<int>(kind);
        EXPECT_LT(g_total.load(), length / 2) << static_cast<int>(kind);
    }
}

} // namespace
} // namespace quorlin::firmware::test
