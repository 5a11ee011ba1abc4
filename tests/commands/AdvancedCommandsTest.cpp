// The Advanced dialog's setting blocks, byte for byte as the printer's command list gives them.
#include "CommandTestUtil.h"

#include "commands/AdvancedCommands.h"
#include "commands/CodePageLists.h"
#include "commands/PaperSaving.h"

namespace quorlin::commands::test {
namespace {

TEST(AdvancedCommands, BlocksMatchTheCommandList)
{
    const BlockCase cases[] = {
        {"H line", PrintHLine(), {"02 03 80 00"}},
        {"Delta 5", SetDelta(5), {"02 04 80 05 00"}},
        {"Delta F", SetDelta(15), {"02 04 80 0F 00"}},
        {"impact LIGHT", SetImpactDensity(0), {"1F 1B 1F 60 04 05 06 33 0A 00"}},
        {"impact DARK", SetImpactDensity(2), {"1F 1B 1F 60 04 05 06 77 0A 00"}},
        {"buzzer ON", SetBuzzer(0), {"1F 1B 1F 42 65 65 70 08 0A 00"}},
        {"buzzer OFF", SetBuzzer(1), {"1F 1B 1F 42 65 65 70 06 0A 00"}},
        {"code table 0", SetDefaultCodeTable(0), {"1F 1B 1F FF 00 0A 00"}},
        {"code table 16:(WPC1252)", SetDefaultCodeTable(11), {"1F 1B 1F FF 10 0A 00"}},
        {"code table 255:(Thai)", SetDefaultCodeTable(68), {"1F 1B 1F FF FF 0A 00"}},
        {"sensitivity without SensH", SetSensitivity(12, std::nullopt), {"1F 1B 1F 83 04 05 06 30 0C"}},
        {"sensitivity with SensH", SetSensitivity(1, 24), {"1F 1B 1F 83 04 05 06 30 01", "1F 1B 1F 83 04 05 06 31 18"}},
        {"9600", SetSerialSpeed(0), {"1F 1B 1F BE 00 0A 00"}},
        {"115200", SetSerialSpeed(3), {"1F 1B 1F BE 03 0A 00"}},
        {"USB Printing", SetUsbMode(0), {"1F 1B 1F B8 13 14 00 00"}},
        {"Virtual COM", SetUsbMode(1), {"1F 1B 1F B8 13 14 01 00"}},
        {"Fix USB", SetUsbPort(0), {"1F 1B 1F FB 01 02 01"}},
        {"Random USB", SetUsbPort(1), {"1F 1B 1F FB 01 02 00"}},
        {"cutter alarm ON", SetCutterAlarm(0), {"1F 1B 1F E0 13 14 01 04 02 03"}},
        {"cutter alarm OFF", SetCutterAlarm(1), {"1F 1B 1F E0 13 14 00 04 02 03"}},
        {"48mm", SetPrintWidth(0), {"1F 1B 1F E1 13 14 03"}},
        {"68mm", SetPrintWidth(4), {"1F 1B 1F E1 13 14 07"}},
        {"72mm", SetPrintWidth(5), {"1F 1B 1F E1 13 14 00"}},
        {"80mm", SetPrintWidth(7), {"1F 1B 1F E1 13 14 02"}},
        {"lid cut and feed", SetLidCloseCut(2), {"1F 1B 1F FC 01 02 02"}},
        {"density 1", SetPrintDensity(1), {"1F 1B 1F 13 14 01"}},
        {"density 8", SetPrintDensity(8), {"1F 1B 1F 13 14 08"}},
        {"alarm opening values", SetAlarm(0, 10, 300), {"1F 1B 1F A0 00 00 0A 01 2C"}},
        {"alarm at once, limits", SetAlarm(2, 0, 65535), {"1F 1B 1F A0 02 00 00 FF FF"}},
        {"Chinese Simplified", SetPrinterLanguage(0), {"1F 1B 1F 46 4F 4E 54 00"}},
        {"Japanese", SetPrinterLanguage(3), {"1F 1B 1F 46 4F 4E 54 03"}},
        {"English", SetPrinterLanguage(4), {"1F 1B 1F BF 0A"}},
        {"reprint ON", SetReprint(0), {"1F 1B 1F F4 11 22 33 55"}},
        {"reprint OFF", SetReprint(1), {"1F 1B 1F F4 11 22 33 33"}},
        {"top blank On", SetPaperSaving(0, 1), {"1F 1B 1F 00 0A 00 01"}},
        {"blank lines 75%", SetPaperSaving(1, 3), {"1F 1B 1F 00 0A 01 4B"}},
        {"line space 25%", SetPaperSaving(2, 1), {"1F 1B 1F 00 0A 02 19"}},
        {"barcode height 0%", SetPaperSaving(3, 0), {"1F 1B 1F 00 0A 03 00"}},
    };
    for (const auto& c : cases)
        ExpectBlocks(c);
}

TEST(AdvancedCommands, RefusesWhatTheListsDoNotOffer)
{
    ExpectRefused(SetPrintWidth(8), "width");
    ExpectRefused(SetPrintWidth(-1), "width");
    ExpectRefused(SetDelta(16), "delta");
    ExpectRefused(SetPrinterLanguage(5), "language");
    ExpectRefused(SetDefaultCodeTable(69), "codeTable");
    ExpectRefused(SetPrintDensity(0), "density");
    ExpectRefused(SetPrintDensity(9), "density");
    ExpectRefused(SetSensitivity(25, std::nullopt), "sensitivity");
    ExpectRefused(SetSensitivity(12, 0), "second");
    ExpectRefused(SetPaperSaving(0, 2), "top-blank"); // on/off only
    ExpectRefused(SetPaperSaving(4, 0), "function");
    ExpectRefused(PrintBarcodeTest(9, 129), "barcodeType");
    ExpectRefused(PrintBarcodeTest(0, 0), "barcodeHeight");
    ExpectRefused(PrintBarcodeTest(0, 256), "barcodeHeight");
}

TEST(AdvancedCommands, AlarmTimeoutsBeyondTwoBytesAreRefusedNotWrapped)
{
    // 70000 s would arrive as 4464 s, -1 as 255 s.
    ExpectRefused(SetAlarm(0, 70000, 300), "takePaperTimeout", "Please enter an integer between %1 and %2.");
    ExpectRefused(SetAlarm(0, 10, -1), "alarmTimeout");
    ExpectRefused(SetAlarm(3, 10, 300), "alarm");
    const Built refused = SetAlarm(1, 10, 65536);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.refusal().message(), "Please enter an integer between 0 and 65535.");
    EXPECT_EQ(refused.refusal().allowed, "0 to 65535");
}

TEST(AdvancedCommands, CodePageSampleInBothFonts)
{
    const std::string sample = CodePageSample();
    ASSERT_EQ(sample.size(), 152u);
    EXPECT_EQ(Spaced(sample.substr(0, 9)), "0D 0A 1B 40 1C 2E 1B 21 00");
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(static_cast<unsigned char>(sample[9 + static_cast<std::size_t>(i)]), 0x80 + i);
    EXPECT_EQ(Spaced(sample.substr(137)), "00 00 00 00 00 0A 1B 40 1D 56 41 48 1C 26 00");

    const auto blocks = BlocksOf(PrintCodePageSample());
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(Spaced(blocks[0]), "1B 4D 01"); // font B first
    EXPECT_EQ(blocks[1], sample);
    EXPECT_EQ(Spaced(blocks[2]), "1B 4D 00");
    EXPECT_EQ(blocks[3], sample);
}

TEST(AdvancedCommands, BarcodeTestBlocks)
{
    // The opening entries: UPC_A, height 129.
    const auto upcA = BlocksOf(PrintBarcodeTest(0, 129));
    ASSERT_EQ(upcA.size(), 1u);
    EXPECT_EQ(Spaced(upcA[0]), Spaced(Hex("1B 40 1B 61 01 1D 48 00 1D 77 03 1D 68 81 1D 6B 41 0B") + "01234567890" +
                                      "UPC_A 012345678905" + Hex("0A 0A 1B 40 00")));
    EXPECT_EQ(upcA[0].size(), 52u);

    struct Length {
        int type;
        std::size_t bytes;
        std::uint8_t module;
    };
    for (const Length& l : {Length{0, 52, 3}, Length{1, 48, 3}, Length{2, 58, 3}, Length{3, 47, 3}, Length{4, 44, 3},
                            Length{5, 47, 3}, Length{6, 53, 2}, Length{7, 50, 3}, Length{8, 49, 3}}) {
        SCOPED_TRACE(kBarcodeTests[static_cast<std::size_t>(l.type)].type);
        const std::string block = PrintBarcodeTest(l.type, 129).joined();
        EXPECT_EQ(block.size(), l.bytes);
        EXPECT_EQ(static_cast<unsigned char>(block[10]), l.module);      // GS w
        EXPECT_EQ(static_cast<unsigned char>(block[16]), 0x41 + l.type); // GS k m
        EXPECT_EQ(static_cast<unsigned char>(block[17]), kBarcodeTests[static_cast<std::size_t>(l.type)].data.size());
    }
    EXPECT_EQ(static_cast<unsigned char>(PrintBarcodeTest(0, 1).joined()[13]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(PrintBarcodeTest(0, 255).joined()[13]), 0xFF);
    EXPECT_EQ(PrintBarcodeTest(8, 129).joined().substr(18, 10), "{B01234567");
}

TEST(CodePageLists, EntriesAndTheirNumbers)
{
    EXPECT_EQ(kPrinterCodeTables.front(), "0:PC437(Europe)");
    EXPECT_EQ(kPrinterCodeTables.back(), "255:(Thai)");
    EXPECT_EQ(kInputCodePages.front(), "37 - IBM EBCDIC(US - Canada)");
    EXPECT_EQ(kInputCodePages.back(), "65006 - Unicode(UTF - 32 Big - Endian)");
    EXPECT_EQ(kInputCodePages[static_cast<std::size_t>(InputCodePagePosition(936))],
              "936 - Chinese Simplified(GB2312)");
    EXPECT_EQ(kInputCodePages[static_cast<std::size_t>(InputCodePagePosition(28605))], "\t28605 - Latin 9 (ISO)");
    EXPECT_EQ(InputCodePagePosition(12345), -1); // no entry: nothing selected
    EXPECT_EQ(PrinterCodeTablePosition(16), 11);
    EXPECT_EQ(PrinterCodeTablePosition(11), -1);
    // Numbers rise through each list, so no entry hides another of the same number.
    for (std::size_t i = 1; i < kInputCodePages.size(); ++i)
        EXPECT_LT(EntryNumber(kInputCodePages[i - 1]), EntryNumber(kInputCodePages[i])) << kInputCodePages[i];
    for (std::size_t i = 1; i < kPrinterCodeTables.size(); ++i)
        EXPECT_LT(EntryNumber(kPrinterCodeTables[i - 1]), EntryNumber(kPrinterCodeTables[i])) << kPrinterCodeTables[i];
}

TEST(CodePageLists, EntryNumberReading)
{
    const std::pair<std::string_view, int> cases[] = {
        {"936 - Chinese Simplified(GB2312)", 936},
        {"\t28605 - Latin 9 (ISO)", 28605},
        {"16:(WPC1252)", 16},
        {"  \n\v -12abc", -12},
        {"+7", 7},
        {"(Thai)", 0},
        {"", 0},
        {"99999999999 - too big", 2147483647},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(EntryNumber(text), number) << text;
}

} // namespace
} // namespace quorlin::commands::test
