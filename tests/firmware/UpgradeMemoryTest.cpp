// The upgrade holds the firmware file once in memory: the blocks go out of the checked file's
// own bytes through the link, never through a copy: what the upgrade's thread allocates while a
// 1 MiB file goes out is watched through the program's own operator new.
#include "UpgradePrinter.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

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
        std::size_t largest = 0;
        std::size_t total = 0;
        worker.Exec([&](JobControl& job) {
            const quorlin::test::AllocationWatch watch;
            const LinkResult result = upgrade(job);
            largest = watch.Largest();
            total = watch.Total();
            return result;
        });
        ASSERT_EQ(report->message, "Upgrade is complete !") << static_cast<int>(kind);
        ASSERT_TRUE(printer.UpgradesReach(++upgrades));
        // Reply buffers and report lines only: nothing near a block's worth of the file at once,
        // and all of it together far below one copy of the file.
        EXPECT_LT(largest, 4096u) << static_cast<int>(kind);
        EXPECT_LT(total, length / 2) << static_cast<int>(kind);
    }
}

} // namespace
} // namespace quorlin::firmware::test
