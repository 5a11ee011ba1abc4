// Every built block fed to the virtual printer's in-process core: each setting lands in its stored
// state, and the test prints come out on its receipts, readable by zbarimg where they are codes.
#include "CommandTestUtil.h"

#include "VirtualPrinter.h"
#include "commands/AdvancedCommands.h"
#include "commands/BlackMark.h"
#include "commands/DipSwitches.h"
#include "commands/NetworkCommands.h"
#include "commands/PaperSaving.h"
#include "commands/QrCode.h"
#include "commands/QueueTicket.h"
#include "console/CodePage.h"
#include "imaging/TestPictures.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"
#include "vprinter/VprinterTestUtil.h"

namespace quorlin::commands::test {
namespace {

using nlohmann::json;
using vprinter::test::Bench;

constexpr int kGbk = 936;

struct StoredCase {
    const char* name;
    Built built;
    const char* pointer;
    json expected;
};

void FeedBlocks(Bench& bench, const Built& built)
{
    ASSERT_TRUE(built.ok()) << built.refusal().key;
    for (const Block& block : built.blocks())
        bench.Feed(block.bytes);
}

DipChoices AllSecond()
{
    DipChoices c;
    c.groups.fill(1);
    return c;
}

TEST(VirtualPrinter, StoresWhatEachBlockSets)
{
    const BlackMarkValues mark{20, 300, 20, 0, 10};
    WifiSettings wifi{"Cafe", "pw", 8};
    BluetoothSettings bt;
    bt.name = "Till 3";
    bt.pin = "1234";
    QueueTicket queue;
    queue.year = 2024, queue.month = 3, queue.day = 5, queue.initialValue = 1000, queue.copies = 2;
    queue.topic = "NEXT";
    const StoredCase cases[] = {
        {"delta", SetDelta(12), "/impact/delta", 12},
        {"impact density", SetImpactDensity(2), "/impactDensity", "DARK"},
        {"buzzer", SetBuzzer(0), "/buzzer", true},
        {"code table", SetDefaultCodeTable(68), "/defaultCodeTable", 255},
        {"sensitivity", SetSensitivity(5, 7), "/blackMark", json::object({{"sensitivity", 5}, {"sensitivityHigh", 7}})},
        {"serial speed", SetSerialSpeed(3), "/serialSpeed", 115200},
        {"USB mode", SetUsbMode(1), "/usbMode", "Virtual COM"},
        {"USB port", SetUsbPort(1), "/usbId", "random"},
        {"cutter alarm", SetCutterAlarm(1), "/cutterAlarm", false},
        {"width 80mm", SetPrintWidth(7), "/printWidthMm", 80},
        {"width 48mm", SetPrintWidth(0), "/printWidthMm", 48},
        {"lid", SetLidCloseCut(2), "/lidCloseCut", 2},
        {"density", SetPrintDensity(3), "/printDensity", 3},
        {"alarm", SetAlarm(2, 30, 600), "/alarm", json{{"mode", 2}, {"takePaperTimeout", 30}, {"alarmTimeout", 600}}},
        {"English", SetPrinterLanguage(4), "/languageName", "English"},
        {"Korean", SetPrinterLanguage(2), "/languageName", "Korean"},
        {"reprint", SetReprint(1), "/reprint", false},
        {"paper saving", SetPaperSaving(2, 3), "/paperSaving/lineSpaceCompression", 75},
        {"black mark on", OpenBlackMark(), "/blackMark/enabled", true},
        {"black mark length", SetBlackMarkMaxLength(mark), "/blackMark/maxLengthDots", 2400},
        {"black mark width", SetBlackMarkMaxWidth(mark), "/blackMark/maxMarkWidthDots", 80},
        {"black mark cut", SetBlackMarkCutPosition(mark, BlackMarkMode::Mode76, 1), "/blackMark/cutPosition",
         json{{"direction", 0}, {"dots", 142}}},
        {"black mark start", SetBlackMarkPrintStart(mark, BlackMarkMode::Mode80, 2), "/blackMark/printStart",
         json{{"direction", 0}, {"dots", 160}}},
        {"P58 DIP", SetDipSwitches(DipFamily::P58, AllSecond()), "/dipSwitch", 0xE5},
        {"DIP byte 0A", SetDipSwitchByte(0x0A), "/dipSwitch", 0x0A},
        {"IP", SetPrinterIp(0xC0A80164), "/network/ip", "192.168.1.100"},
        {"mask", SetPrinterMask(0xFFFF0000), "/network/mask", "255.255.0.0"},
        {"gateway", SetPrinterGateway(0xC0A80101), "/network/gateway", "192.168.1.1"},
        {"addresses", SetPrinterAddresses(0x0A000005, 0xFF000000, 0x0A000001), "/network/ip", "10.0.0.5"},
        {"WiFi", SetWifi(wifi, kGbk), "/wifi/ssid", "Cafe"},
        {"WiFi type", SetWifi(wifi, kGbk), "/wifi/encryption", 8},
        {"Set All", SetNetworkAndWifi(0x0A000006, 0xFF000000, 0x0A000001, wifi, kGbk), "/network/ip", "10.0.0.6"},
        {"WiFi command", SendWifiCommand("at+sip=0", kGbk), "/wifi/moduleCommands", json::array({"AT+SIP=0"})},
        {"Bluetooth", SetBluetooth(bt, kGbk), "/bluetooth",
         json{{"name", "Till 3"}, {"pin", "1234"}, {"userCommand", ""}}},
        {"queue", SetQueueTicket(queue, kGbk), "/queue/firstNumber", 1000},
        {"queue copies", SetQueueTicket(queue, kGbk), "/queue/copies", 2},
        {"queue date", SetQueueTicket(queue, kGbk), "/queue/date", "2024-03-05"},
        {"queue off", QueueOff(), "/queue/enabled", false},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        FeedBlocks(bench, c.built);
        const json& stored = bench.Stored().at(json::json_pointer(c.pointer));
        if (c.expected.is_object() && c.expected.size() < stored.size()) {
            for (const auto& [key, value] : c.expected.items())
                EXPECT_EQ(stored.at(key), value) << key;
        } else {
            EXPECT_EQ(stored, c.expected);
        }
        EXPECT_FALSE(bench.AnyError()) << json(bench.events).dump();
    }
}

TEST(VirtualPrinter, QueueTemplateAndTopicAreStored)
{
    QueueTicket queue;
    queue.year = 2024, queue.month = 3, queue.day = 5;
    queue.topic = "PLEASE WAIT";
    Bench bench;
    FeedBlocks(bench, SetQueueTicket(queue, kGbk));
    EXPECT_EQ(bench.Stored()["queue"]["enabled"], true);
    const std::string stored = bench.Stored()["queue"]["template"].get<std::string>();
    EXPECT_NE(stored.find("50 4c 45 41 53 45 20 57 41 49 54"), std::string::npos) << stored; // "PLEASE WAIT"
    EXPECT_FALSE(bench.AnyError());
}

TEST(VirtualPrinter, StoredQueueTemplatePrintsNumberedTicketsWithTheLogo)
{
    quorlin::test::TempDir dir;
    vprinter::Options options;
    options.rawPort = options.configPort = -1; // no channels: blocks go in directly
    vprinter::VirtualPrinter printer(options);
    QueueTicket queue;
    queue.year = 2024, queue.month = 3, queue.day = 5, queue.initialValue = 41;
    queue.topic = "请稍候 PLEASE WAIT";
    queue.logoPath = quorlin::test::WriteBmp((dir / "logo.bmp").string(), 64, 32, [](int x, int) {
        return x < 32 ? quorlin::test::Rgb{0, 0, 0} : quorlin::test::Rgb{255, 255, 255};
    });
    const Built built = SetQueueTicket(queue, kGbk);
    ASSERT_TRUE(built.ok());
    for (const Block& block : built.blocks())
        printer.Inject("raw", std::vector<std::uint8_t>(block.bytes.begin(), block.bytes.end()));
    ASSERT_EQ(printer.Logos().size(), 1u);
    EXPECT_EQ(printer.Logos()[0].width, 64);

    EXPECT_EQ(printer.Control("queue-ticket"), "ok: ticket 41");
    EXPECT_EQ(printer.Control("queue-ticket"), "ok: ticket 42");
    std::string printed;
    int logoPrints = 0;
    for (const json& e : printer.Events()) {
        if (e.value("cmd", "") == "text")
            printed += e["text"].get<std::string>() + "|";
        logoPrints += e.value("cmd", "") == "FS p" && !e.contains("error");
    }
    EXPECT_NE(printed.find("请稍候 PLEASE WAIT"), std::string::npos) << printed;
    EXPECT_NE(printed.find("41"), std::string::npos) << printed;
    EXPECT_NE(printed.find("42"), std::string::npos) << printed;
    EXPECT_NE(printed.find("2024-03-05"), std::string::npos) << printed;
    EXPECT_EQ(logoPrints, 2);
    EXPECT_EQ(printer.Receipts().size(), 2u);
}

// The receipts of a stream as PNG files, read back by zbarimg; empty when it reads nothing.
std::string Decode(const Bench& bench, const quorlin::test::TempDir& dir)
{
    std::string all;
    for (const auto& receipt : bench.receipts) {
        const auto file = dir / ("receipt-" + std::to_string(receipt.number) + ".png");
        EXPECT_TRUE(vprinter::WritePng(receipt.image, file));
        all += quorlin::test::RunProgram({"zbarimg", "-q", "-Supca.enable", "-Supce.enable", file.string()}).out;
    }
    return all;
}

class VirtualPrinterReceipt : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (quorlin::test::RunProgram({"zbarimg", "--version"}).status != 0)
            GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    }
    quorlin::test::TempDir dir;
};

TEST_F(VirtualPrinterReceipt, BarcodeTestDecodes)
{
    struct Case {
        int type;
        const char* decoded;
    };
    for (const Case& c :
         {Case{0, "UPC-A:012345678905\n"}, Case{2, "UPC-A:123456789012\n"} /* EAN-13 with a leading 0 */,
          Case{4, "CODE-39:0123456\n"}, Case{8, "CODE-128:01234567\n"}}) {
        SCOPED_TRACE(c.decoded);
        Bench bench;
        FeedBlocks(bench, PrintBarcodeTest(c.type, 129));
        bench.Feed(Hex("1B 4A 40 1D 56 00"));
        ASSERT_FALSE(bench.AnyError()) << json(bench.events).dump();
        EXPECT_EQ(Decode(bench, dir), c.decoded);
        const auto bars = bench.EventsNamed("GS k");
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0]["height"], 129);
    }
}

TEST_F(VirtualPrinterReceipt, QrCodeDecodesToTheText)
{
    for (const char* text : {"Welcome pos test", "欢迎光临"}) {
        SCOPED_TRACE(text);
        Bench bench;
        FeedBlocks(bench, PrintQrCode(text, {1, 6, true}, kGbk));
        ASSERT_FALSE(bench.AnyError()) << json(bench.events).dump();
        ASSERT_EQ(bench.receipts.size(), 1u); // the cut ends the receipt
        const auto run = quorlin::test::RunProgram({"zbarimg", "-q", "--raw", "-Sbinary", [&] {
                                                        const auto file = dir / "qr.png";
                                                        EXPECT_TRUE(vprinter::WritePng(bench.receipts[0].image, file));
                                                        return file.string();
                                                    }()});
        EXPECT_EQ(Spaced(run.out), Spaced(EncodeCodePage(kGbk, text).value()));
    }
}

TEST_F(VirtualPrinterReceipt, CodePageSampleIsPrintedInBothFonts)
{
    Bench bench;
    FeedBlocks(bench, PrintCodePageSample());
    ASSERT_FALSE(bench.AnyError()) << json(bench.events).dump();
    ASSERT_EQ(bench.receipts.size(), 2u); // one cut after each font
    const auto fonts = bench.EventsNamed("ESC M");
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0]["font"], "B");
    EXPECT_EQ(fonts[1]["font"], "A");
    // The 128 upper bytes are printed as characters of the code table (PC437 here): all of them.
    const auto texts = bench.EventsNamed("text");
    ASSERT_EQ(texts.size(), 2u);
    for (const auto& text : texts) {
        EXPECT_EQ(text["bytes"], 128);
        EXPECT_NE(text["text"].get<std::string>().find("Ç"), std::string::npos); // byte 80
    }
    EXPECT_GT(bench.receipts[0].image.height, 24);
}

TEST_F(VirtualPrinterReceipt, BlackMarkTestTextsArePrinted)
{
    Bench bench;
    const BlackMarkValues mark{20, 300, 15, 1, 10};
    FeedBlocks(bench, BlackMarkFeedToCutTest(mark));
    FeedBlocks(bench, BlackMarkTicketTest(mark));
    ASSERT_FALSE(bench.AnyError()) << json(bench.events).dump();
    std::string printed;
    for (const auto& text : bench.EventsNamed("text"))
        printed += text["text"].get<std::string>() + "|";
    EXPECT_NE(printed.find("走纸到下一个切纸位置处切纸测试"), std::string::npos) << printed;
    EXPECT_NE(printed.find("距黑标(退纸方向)处 20 mm"), std::string::npos) << printed;
    EXPECT_NE(printed.find("从此处位置开始打印,距切撕纸处 15 mm"), std::string::npos) << printed;
    EXPECT_EQ(bench.receipts.size(), 2u);
    EXPECT_EQ(bench.printer.Recorded()["markFeeds"], 1);
}

} // namespace
} // namespace quorlin::commands::test
