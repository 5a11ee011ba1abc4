#include "VprinterTestUtil.h"

#include <gtest/gtest.h>

namespace quorlin::vprinter::test {
namespace {

using nlohmann::json;

TEST(Interpreter, EveryCutFormEndsAReceipt)
{
    struct Cut {
        const char* hex;
        const char* ending;
        int extraFeed;
    };
    const Cut cuts[] = {
        {"1d 56 00", "full cut", 0},    {"1d 56 30", "full cut", 0},       {"1d 56 01", "partial cut", 0},
        {"1d 56 31", "partial cut", 0}, {"1d 56 41 20", "full cut", 32},   {"1d 56 42 20", "partial cut", 32},
        {"1d 56 61 08", "full cut", 8}, {"1d 56 68 08", "partial cut", 8}, {"1b 69", "partial cut", 0},
    };
    for (const auto& cut : cuts) {
        Bench bench;
        bench.Feed("x\n" + Hex(cut.hex) + "y\n" + Hex(cut.hex));
        ASSERT_EQ(bench.receipts.size(), 2u) << cut.hex;
        EXPECT_EQ(bench.receipts[0].ending, cut.ending) << cut.hex;
        EXPECT_EQ(bench.receipts[0].image.height, 30 + cut.extraFeed) << cut.hex;
    }
}

TEST(Interpreter, CutWithNothingPrintedMakesNoReceipt)
{
    Bench bench;
    bench.Feed(Hex("1b 40 1d 56 00 1d 56 00"));
    EXPECT_TRUE(bench.receipts.empty());
    // Line feeds after the last cut leave blank paper, which is not kept as a receipt either.
    bench.Feed(Hex("0a 0a 00"));
    bench.printer.Flush();
    EXPECT_TRUE(bench.receipts.empty());
    bench.Feed("x\n");
    bench.printer.Flush();
    ASSERT_EQ(bench.receipts.size(), 1u);
    EXPECT_EQ(bench.receipts[0].ending, "not cut");
}

TEST(Interpreter, StatusAnswersFollowTheSwitchedConditions)
{
    // Bit positions as a status monitor reads them: b0 bit 3 offline, b0 bit 2 drawer (set
    // while shut), b0 bit 5 cover, b0 bit 6 feed button, b1 bit 6 / 5 errors, b2 bits 2-3 paper end.
    struct Case {
        bool StatusFlags::*flag;
        const char* esc_v;
    };
    const Case cases[] = {
        {nullptr, "14 00 00 00"},
        {&StatusFlags::offline, "1c 00 00 00"},
        {&StatusFlags::drawerOpen, "10 00 00 00"},
        {&StatusFlags::coverOpen, "3c 00 00 00"},
        {&StatusFlags::feedButton, "54 00 00 00"},
        {&StatusFlags::recoverableError, "14 40 00 00"},
        {&StatusFlags::unrecoverableError, "1c 20 00 00"},
        {&StatusFlags::cutterError, "14 08 00 00"},
        {&StatusFlags::paperOut, "1c 00 0c 00"},
        {&StatusFlags::paperNearEnd, "14 00 03 00"},
    };
    for (const auto& c : cases) {
        Bench bench;
        if (c.flag)
            bench.printer.Status().*(c.flag) = true;
        bench.Feed(Hex("1b 76 00"));
        const std::string expected = Hex(c.esc_v);
        EXPECT_EQ(bench.replies, std::vector<std::uint8_t>(expected.begin(), expected.end())) << c.esc_v;
    }
}

TEST(Interpreter, RealTimeStatusBytes)
{
    Bench bench;
    bench.printer.Status().paperOut = true;
    bench.printer.Status().coverOpen = true;
    bench.Feed(Hex("10 04 01 10 04 02 10 04 03 10 04 04 1d 72 01"));
    EXPECT_EQ(bench.replies, (std::vector<std::uint8_t>{0x1e, 0x36, 0x12, 0x72, 0x0c}));
}

TEST(Interpreter, DrawerPulseIsRecordedAndOpensTheDrawer)
{
    Bench bench;
    bench.Feed(Hex("1b 70 00 1e ff 00"));
    EXPECT_EQ(bench.printer.Recorded()["drawerPulses"], json::array({json{{"pin", 2}, {"onMs", 60}, {"offMs", 510}}}));
    EXPECT_TRUE(bench.printer.Status().drawerOpen);
}

TEST(Interpreter, LogoPrintWithBareGsT)
{
    // The logo dialogs send 1D 54 with no parameter before FS p; the next command must survive.
    Bench bench;
    bench.Feed(Hex("1c 71 01 01 00 01 00 ff ff ff ff ff ff ff ff") + Hex("1b 40 1b 61 01 1d 54 1c 70 01 30 1b 40 00"));
    ASSERT_EQ(bench.EventsNamed("FS p").size(), 1u);
    EXPECT_FALSE(bench.AnyError()) << json(bench.events).dump();
    EXPECT_EQ(bench.printer.CurrentPaper().height, 8);
}

TEST(Interpreter, UnknownBytesAreRecordedAndNotFatal)
{
    Bench bench;
    bench.Feed(Hex("01 1b fe 1d fe 1c fe") + "ok\n");
    EXPECT_EQ(bench.EventsNamed("unknown").size(), 1u);
    EXPECT_EQ(bench.EventsNamed("unknown ESC").size(), 1u);
    EXPECT_EQ(bench.EventsNamed("unknown GS").size(), 1u);
    EXPECT_EQ(bench.EventsNamed("unknown FS").size(), 1u);
    EXPECT_EQ(bench.EventsNamed("text").back()["text"], "ok");
    EXPECT_EQ(bench.printer.Recorded()["unknownBytes"], 7);
}

TEST(Interpreter, CommandsOfOtherPrinterFamiliesAreSkippedWhole)
{
    struct Case {
        const char* hex; // the command, then text that must print as it is
        const char* name;
    };
    const Case cases[] = {
        {"1b 34 01", "ESC 4"},
        {"1b 34 00", "ESC 4"},
        {"0b", "VT"},
        {"1d 5a 02", "GS Z"},
        {"1b 5a 03 4c 06 02 00 68 69", "ESC Z"},
        {"1b 46", "ESC F"},
        {"1b 77 01", "ESC w"},
        {"1b 07 0b 37", "ESC BEL"},
        {"1b 58 00 02 00", "ESC X"},
        {"0e", "SO"},
        {"1b 0f", "ESC SI"},
    };
    for (const auto& c : cases) {
        for (const bool bytewise : {false, true}) {
            Bench bench;
            const std::string stream = Hex(c.hex) + "ok\n";
            bytewise ? bench.FeedBytewise(stream) : bench.Feed(stream);
            ASSERT_FALSE(bench.events.empty());
            EXPECT_EQ(bench.events[0].value("cmd", ""), c.name) << c.hex;
            EXPECT_EQ(bench.events[0].value("note", ""), "not a command of this printer, no effect") << c.hex;
            std::string text;
            for (const auto& e : bench.EventsNamed("text"))
                text += e.value("text", "");
            EXPECT_EQ(text, "ok") << c.hex;
            EXPECT_FALSE(bench.AnyError()) << c.hex << json(bench.events).dump();
        }
    }
}

TEST(Interpreter, SplitReadsGiveTheSameReceiptAsOneRead)
{
    const std::string stream = Hex("1b 40 1b 61 01 1d 21 11") + "\xd6\xd0 split\n" +
                               Hex("1d 76 30 00 01 00 02 00 f0 0f") +
                               Hex("1d 28 6b 30 80 04 00 61 62 63 00 1d 28 6b 30 81") + Hex("1d 56 00");
    Bench whole;
    whole.Feed(stream);
    Bench split;
    split.FeedBytewise(stream);
    ASSERT_EQ(whole.receipts.size(), 1u);
    ASSERT_EQ(split.receipts.size(), 1u);
    EXPECT_EQ(whole.receipts[0].image.dots, split.receipts[0].image.dots);
}

TEST(Interpreter, HugeAnnouncedLengthsHoldOnlyWhatArrived)
{
    // Headers announcing more than arrives, but no more than the printer keeps: it waits, holding
    // the bytes that came.
    const std::string cases[] = {
        Hex("1d 76 30 00 ff ff ff ff") + std::string(1000, '\x55'),
        Hex("1d 28 4c ff ff 30 43 30 20 20 01 ff ff ff ff 31") + std::string(1000, '\x55'),
        Hex("1d 28 6b 30 80 ff ff") + std::string(1000, '\x55'),
    };
    for (const auto& c : cases) {
        Bench bench;
        bench.Feed(c);
        EXPECT_EQ(bench.interpreter.PendingBytes(), c.size());
        EXPECT_TRUE(bench.receipts.empty());
        bench.interpreter.Reset();
        EXPECT_EQ(bench.interpreter.PendingBytes(), 0u);
        EXPECT_EQ(bench.EventsNamed("incomplete").size(), 1u);
    }
}

// Feeds `header`, then `length` bytes of `fill` in reads of 64 KiB, then `tail`; the bytes waiting
// in the buffer never pass the printer's limit.
void FeedLong(Bench& bench, const std::string& header, std::size_t length, char fill, const std::string& tail)
{
    bench.interpreter.Feed(AsBytes(header));
    const std::string chunk(65536, fill);
    for (std::size_t sent = 0; sent < length; sent += chunk.size()) {
        bench.interpreter.Feed(AsBytes(std::string_view(chunk).substr(0, std::min(chunk.size(), length - sent))));
        ASSERT_LE(bench.interpreter.PendingBytes(), Interpreter::kMaxPendingBytes);
    }
    bench.Feed(tail);
}

TEST(Interpreter, CommandsLongerThanThePrinterHoldsAreDroppedAsTheyArrive)
{
    // 4 MiB of GS 8 L parameters: more than any NV graphic. The parameters go as they arrive, the
    // text after them prints.
    Bench graphics;
    const std::size_t params = 0x400000;
    FeedLong(graphics, Hex("1d 38 4c 00 00 40 00"), 3 << 20, '\x5a', "");
    FeedLong(graphics, "", params - (3 << 20), '\x5a', "AB" + Hex("1d 56 00"));
    const auto dropped = graphics.EventsNamed("GS 8 L");
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0]["discarded"], params);
    ASSERT_EQ(graphics.receipts.size(), 1u);
    EXPECT_EQ(graphics.EventsNamed("text").at(0)["text"], "AB");

    // Two FS q logos of 65535 x 65535 units, far past NV memory: dropped as they come.
    Bench logos;
    FeedLong(logos, Hex("1c 71 02 ff ff ff ff"), 3 << 20, '\x5a', "");
    const auto fsq = logos.EventsNamed("FS q");
    ASSERT_EQ(fsq.size(), 1u);
    EXPECT_EQ(fsq[0]["discarded"], std::uint64_t{65535} * 65535 * 8);
    EXPECT_EQ(fsq[0]["logosAfter"], 1);
    EXPECT_TRUE(logos.receipts.empty());
}

TEST(Interpreter, RasterRowsPastTheLongestReceiptAreDropped)
{
    // 576 dots wide and 65535 rows: 24000 rows print (ending a receipt at the roll limit), the
    // rest is dropped, and the stream goes on after it.
    Bench bench;
    const std::size_t rows = 65535, kept = Printer::kMaxReceiptDots;
    FeedLong(bench, Hex("1d 76 30 00 48 00 ff ff"), 72 * rows, '\xff', "AB" + Hex("1d 56 00"));
    const auto raster = bench.EventsNamed("GS v 0");
    ASSERT_EQ(raster.size(), 1u);
    EXPECT_EQ(raster[0]["height"], kept);
    EXPECT_EQ(raster[0]["discarded"], 72 * (rows - kept));
    ASSERT_GE(bench.receipts.size(), 2u);
    EXPECT_EQ(bench.EventsNamed("text").at(0)["text"], "AB");
}

TEST(Interpreter, DoubleByteTextFollowsTheStoredLanguage)
{
    Bench gbk;
    gbk.Feed("\xd6\xd0\xce\xc4\n");
    EXPECT_EQ(gbk.EventsNamed("text")[0]["text"], "中文");

    Bench big5;
    big5.Feed(Hex("1f 1b 1f 46 4f 4e 54 01") + "\xa4\xa4\xa4\xe5\n"); // Traditional Chinese: Big5
    EXPECT_EQ(big5.EventsNamed("text")[0]["text"], "中文");

    Bench single;
    single.Feed(Hex("1c 2e 1b 74 10") + "\xe9\n"); // WPC1252 without double-byte mode
    EXPECT_EQ(single.EventsNamed("text")[0]["text"], "é");
}

TEST(Interpreter, ReceiptLongerThanTheRollLimitIsEndedSafely)
{
    Bench bench;
    std::string stream;
    for (int i = 0; i < 200; ++i)
        stream += Hex("1b 4a ff");
    bench.Feed(stream);
    ASSERT_EQ(bench.receipts.size(), 2u);
    EXPECT_EQ(bench.receipts[0].ending, "paper limit");
    EXPECT_LE(bench.receipts[0].image.height, Printer::kMaxReceiptDots);
}

TEST(Interpreter, ShorterPaperLimitsBoundReceiptsRasterRowsAndPages)
{
    // A receipt of 100 dots and a page of 60: feeds end receipts there, raster rows past 100 are
    // dropped, and a page area is cut to 60 rows.
    Bench bench(576, PaperLimits{100, 60});
    bench.Feed(Hex("1b 4a 50 1b 4a 50"));
    ASSERT_EQ(bench.receipts.size(), 1u);
    EXPECT_EQ(bench.receipts[0].ending, "paper limit");
    EXPECT_EQ(bench.receipts[0].image.height, 80);

    FeedLong(bench, Hex("1b 40 1d 76 30 00 48 00 96 00"), 72 * 150, '\xff', "AB" + Hex("1d 56 00"));
    const auto raster = bench.EventsNamed("GS v 0");
    ASSERT_EQ(raster.size(), 1u);
    EXPECT_EQ(raster[0]["height"], 100);
    EXPECT_EQ(raster[0]["discarded"], 72 * 50);
    for (const auto& receipt : bench.receipts)
        EXPECT_LE(receipt.image.height, 100);

    Bench page(576, PaperLimits{100, 60});
    page.Feed(Hex("1b 4c 1b 57 00 00 00 00 00 01 c8 00") + "X" + Hex("0c 1d 56 00"));
    ASSERT_EQ(page.EventsNamed("ESC W").size(), 1u);
    EXPECT_EQ(page.EventsNamed("ESC W")[0]["cut"], (json{{"width", 256}, {"height", 60}}));
    ASSERT_EQ(page.receipts.size(), 1u);
    EXPECT_EQ(page.receipts[0].image.height, 60);
}

std::string Le32(std::uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

TEST(Firmware, ShortHeaderTransferIsEchoedAndEndsWithThePayloadSum)
{
    const std::string head = Hex("1f 1b 1f 00 00 01 f0");
    const std::string payload = "\x1b@printed? no\n\x1dV\x00 firmware bytes";
    std::uint32_t sum = 0;
    for (unsigned char c : payload)
        sum += c;
    Bench bench;
    bench.Feed(head + Hex("00") + "Tez1");
    EXPECT_EQ(std::string(bench.replies.begin(), bench.replies.end()), "Tez1");
    bench.replies.clear();
    bench.Feed(head + Hex("01") + Le32(static_cast<std::uint32_t>(payload.size())));
    EXPECT_EQ(std::string(bench.replies.begin(), bench.replies.end()),
              Le32(static_cast<std::uint32_t>(payload.size())));
    bench.replies.clear();
    bench.Feed(head + Hex("02"));
    const std::string data = payload + Le32(sum);
    bench.Feed(data.substr(0, 5)); // blocks arrive in pieces
    bench.Feed(data.substr(5));
    // On TCP the printer's sum sits in a line of 16 bytes.
    EXPECT_EQ(std::string(bench.replies.begin(), bench.replies.end()), "SUM " + Le32(sum) + " UPDATED");
    EXPECT_TRUE(bench.EventsNamed("text").empty()) << "firmware bytes must not be printed";
    EXPECT_TRUE(bench.receipts.empty());
    // Afterwards the printer reads commands again.
    bench.Feed("after\n");
    EXPECT_EQ(bench.EventsNamed("text").size(), 1u);
}

TEST(Firmware, LongHeaderTransferAnswersYesAndChecksTheSum)
{
    const std::string head = Hex("1f 1b 1f 00 00 01 f0");
    const std::string payload(3000, '\x5a');
    for (const std::uint32_t claimed : {3000u * 0x5a, 1u}) {
        Bench bench;
        bench.Feed(head + Hex("00") + "ABCD");
        bench.Feed(head + Hex("01") + std::string(104, '\x01'));
        bench.Feed(head + Hex("02") + Le32(3000) + Le32(claimed));
        bench.Feed(head + Hex("03"));
        EXPECT_EQ(std::string(bench.replies.begin(), bench.replies.end()), "YesYesYesYes");
        bench.replies.clear();
        bench.Feed(payload);
        EXPECT_EQ(std::string(bench.replies.begin(), bench.replies.end()), claimed == 1 ? "No!" : "Yes");
    }
}

TEST(Firmware, DropSetWhileTheDataFlowsHangsUpAtOnce)
{
    const std::string head = Hex("1f 1b 1f 00 00 01 f0");
    Bench bench;
    bool hungUp = false;
    bench.interpreter.SetHangUp([&] { hungUp = true; });
    bench.Feed(head + Hex("00") + "ABCD");
    bench.Feed(head + Hex("01") + std::string(104, '\x01'));
    bench.Feed(head + Hex("02") + Le32(3000) + Le32(0));
    bench.Feed(head + Hex("03"));
    bench.replies.clear();
    bench.Feed(std::string(1000, '\x5a'));
    EXPECT_EQ(UpgradeControl(bench.printer.Upgrade(), " drop 10"), "ok");
    bench.Feed(std::string(2000, '\x5a'));
    EXPECT_TRUE(hungUp);
    EXPECT_TRUE(bench.replies.empty());
    EXPECT_EQ(bench.printer.Upgrade().dropAfter, -1) << "a drop happens once";
    bench.Feed("ignored\n"); // the line is down until the connection is reset
    EXPECT_TRUE(bench.EventsNamed("text").empty());
    bench.interpreter.Reset();
    bench.Feed("after\n");
    EXPECT_EQ(bench.EventsNamed("text").size(), 1u);
}

TEST(Firmware, ControlCommands)
{
    UpgradeBehaviour b;
    EXPECT_EQ(UpgradeControl(b, " wrong length"), "ok");
    EXPECT_EQ(UpgradeControl(b, " silent check"), "ok");
    EXPECT_EQ(UpgradeControl(b, " identity ask"), "ok");
    EXPECT_EQ(UpgradeControl(b, " model *P58:V1, *P80:V1 "), "ok");
    EXPECT_EQ(b.wrong, UpgradeStep::Length);
    EXPECT_EQ(b.silent, UpgradeStep::Check);
    EXPECT_TRUE(b.askIdentity);
    EXPECT_EQ(b.modelReply, "*P58:V1, *P80:V1");
    EXPECT_EQ(UpgradeControl(b, ""), "identity ask, model *P58:V1, *P80:V1, wrong length, silent check, drop -1");
    for (const char* bad : {" wrong everything", " drop -5", " drop 5x", " model", " identity maybe", " reboot"})
        EXPECT_EQ(UpgradeControl(b, bad).rfind("error: ", 0), 0u) << bad;
    EXPECT_EQ(UpgradeControl(b, " clear"), "ok");
    EXPECT_EQ(b.wrong, UpgradeStep::None);
    EXPECT_EQ(b.silent, UpgradeStep::None);
    EXPECT_TRUE(b.askIdentity) << "clear drops the faults, not the printer's ways";
}

} // namespace
} // namespace quorlin::vprinter::test
