// The setting blocks of the tool's dialogs, taken byte for byte from the printer's command
// list, must land in the stored state with the values they carry.
#include "VprinterTestUtil.h"

#include <gtest/gtest.h>

namespace quorlin::vprinter::test {
namespace {

using nlohmann::json;

struct SettingCase {
    const char* name;
    const char* hex;
    const char* pointer;
    json expected;
};

void PrintTo(const SettingCase& c, std::ostream* os)
{
    *os << c.name;
}

const SettingCase kSettings[] = {
    {"density", "1f1b1f 13 14 05", "/printDensity", 5},
    {"impact_density_dark", "1f1b1f 60 04 05 06 77 0a 00", "/impactDensity", "DARK"},
    {"buzzer_on", "1f1b1f 42 65 65 70 08 0a 00", "/buzzer", true},
    {"buzzer_off", "1f1b1f 42 65 65 70 06 0a 00", "/buzzer", false},
    {"code_table_16", "1f1b1f ff 10 0a 00", "/defaultCodeTable", 16},
    {"code_table_255", "1f1b1f ff ff 0a 00", "/defaultCodeTable", 255},
    {"serial_115200", "1f1b1f be 03 0a 00", "/serialSpeed", 115200},
    {"usb_virtual_com", "1f1b1f b8 13 14 01 00", "/usbMode", "Virtual COM"},
    {"usb_random", "1f1b1f fb 01 02 00", "/usbId", "random"},
    {"cutter_alarm_off", "1f1b1f e0 13 14 00 04 02 03", "/cutterAlarm", false},
    {"width_80mm", "1f1b1f e1 13 14 02", "/printWidthMm", 80},
    {"width_48mm", "1f1b1f e1 13 14 03", "/printWidthMm", 48},
    {"lid_cut_and_feed", "1f1b1f fc 01 02 02", "/lidCloseCut", 2},
    {"alarm_opening_values", "1f1b1f a0 00 00 0a 01 2c", "/alarm",
     json{{"mode", 0}, {"takePaperTimeout", 10}, {"alarmTimeout", 300}}},
    {"language_traditional", "1f1b1f 46 4f 4e 54 01", "/languageName", "Chinese Traditional"},
    {"language_english", "1f1b1f bf 0a", "/languageName", "English"},
    {"reprint_off", "1f1b1f f4 11 22 33 33", "/reprint", false},
    {"factory_reset_keeps_defaults", "1f1b1f 11 11 00", "/printDensity", 5},
    // Black mark.
    {"black_mark_open", "1f1b1f 80 04 05 06 44", "/blackMark/enabled", true},
    {"black_mark_max_length_300mm", "1f1b1f 81 04 05 06 60 09 00", "/blackMark/maxLengthDots", 2400},
    {"black_mark_max_width_10mm", "1f1b1f 82 04 05 06 50 00 00", "/blackMark/maxMarkWidthDots", 80},
    {"black_mark_sensitivity", "1f1b1f 83 04 05 06 30 0c", "/blackMark/sensitivity", 12},
    {"black_mark_sensitivity_high", "1f1b1f 83 04 05 06 31 18", "/blackMark/sensitivityHigh", 24},
    {"cut_position_20mm", "1d 28 46 04 00 02 00 a0 00 00", "/blackMark/cutPosition",
     json{{"direction", 0}, {"dots", 160}}},
    {"print_start_76_mode", "1d 28 46 04 00 01 01 e3 00 00", "/blackMark/printStart",
     json{{"direction", 1}, {"dots", 227}}},
    // DIP switches.
    {"dip_p58_all_second", "1f1b1f bf e5 00", "/dipSwitch", 0xE5},
    {"dip_p80_9600", "1f1b1f bf 40 00", "/dipSwitch", 0x40},
    {"dip_byte_0a", "1f1b1f bf 0a 00", "/dipSwitch", 0x0A},
    // Network, WiFi, Bluetooth.
    {"ip", "1f1b1f 22 c0 a8 01 64", "/network/ip", "192.168.1.100"},
    {"mask", "1f1b1f b0 ff ff 00 00", "/network/mask", "255.255.0.0"},
    {"gateway", "1f1b1f b1 c0 a8 01 01", "/network/gateway", "192.168.1.1"},
    {"three_addresses", "1f1b1f b2 c0 a8 7b 64 ff ff ff 00 c0 a8 7b 01", "/network",
     json{{"ip", "192.168.123.100"},
          {"mask", "255.255.255.0"},
          {"gateway", "192.168.123.1"},
          {"id", "0.0.0.0"},
          {"dhcp", false}}},
    {"wifi_ab_empty_password", "1f1b1f b3 06 41 42 00 00", "/wifi/ssid", "AB"},
    {"wifi_encryption", "1f1b1f b3 06 41 42 00 00", "/wifi/encryption", 6},
    {"set_all", "1f1b1f b4 0a 00 00 05 ff 00 00 00 0a 00 00 01 03 4e 45 54 00 70 77 00", "/wifi",
     json{{"encryption", 3}, {"ssid", "NET"}, {"password", "pw"}, {"moduleCommands", json::array()}}},
    {"set_all_address", "1f1b1f b4 0a 00 00 05 ff 00 00 00 0a 00 00 01 03 4e 45 54 00 70 77 00", "/network/ip",
     "10.0.0.5"},
    {"wifi_module_command", "1f1b1f 00 00 01 aa 22 41 54 2b 53 49 50 3d 30 22", "/wifi/moduleCommands",
     json::array({"AT+SIP=0"})},
    {"bluetooth_defaults",
     "1f1b1f 62 74 73 0d 0a 41 54 2b 4e 41 4d 45 50 72 69 6e 74 65 72 30 30 31 0d 0a 41 54 2b 50 49 4e 38 30 34 31 35 "
     "32"
     " 0d 0a 0d 0a 00 00",
     "/bluetooth", json{{"name", "Printer001"}, {"pin", "804152"}, {"userCommand", ""}}},
    {"bluetooth_pin_only", "1f1b1f 62 74 73 0d 0a 0d 0a 41 54 2b 50 49 4e 31 32 33 34 0d 0a 0d 0a 00 00",
     "/bluetooth/pin", "1234"},
    {"network_ip_over_port", "1f1b1f 91 00 49 50 c0 a8 01 64", "/network/ip", "192.168.1.100"},
    {"network_id_over_port", "1f1b1f 91 00 49 44 00 77 01 02 03 04 00", "/network/id", "1.2.3.4"},
    {"network_id", "1f1b1f 33 00 00 00 00 00", "/network/id", "0.0.0.0"},
    {"dhcp_on", "1f1b1f 91 00 49 fa 01 5a c0 a8 7b 64 ff ff ff 00 c0 a8 7b 01", "/network/dhcp", true},
    // Paper saving.
    {"top_blank_on", "1f1b1f 00 0a 00 01", "/paperSaving/removeTopBlank", true},
    {"blank_lines_75", "1f1b1f 00 0a 01 4b", "/paperSaving/blankLineCompression", 75},
    {"line_space_25", "1f1b1f 00 0a 02 19", "/paperSaving/lineSpaceCompression", 25},
    {"barcode_height_0", "1f1b1f 00 0a 03 00", "/paperSaving/barcodeHeightCompression", 0},
    // Queue tickets.
    {"queue_first_number_1000", "1f1b1f 84 01 01 e7 03 01 24 03 05 00", "/queue/firstNumber", 1000},
    {"queue_date", "1f1b1f 84 01 01 00 00 01 24 03 05 00", "/queue/date", "2024-03-05"},
    {"queue_copies", "1f1b1f 84 05 02", "/queue/copies", 2},
    {"queue_off", "1f1b1f 84 01 00 00 00 01 15 11 19 00", "/queue/enabled", false},
    // Impact printers.
    {"impact_delta", "02 04 80 0c 00", "/impact/delta", 12},
};

class VendorSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(VendorSetting, LandsInStoredState)
{
    const auto& c = GetParam();
    Bench whole;
    whole.Feed(Hex(c.hex));
    EXPECT_EQ(whole.Stored().at(json::json_pointer(c.pointer)), c.expected);
    EXPECT_FALSE(whole.AnyError()) << json(whole.events).dump();

    // The same block split into single-byte reads must end in the same state.
    Bench split;
    split.FeedBytewise(Hex(c.hex));
    EXPECT_EQ(split.Stored(), whole.Stored());
}

INSTANTIATE_TEST_SUITE_P(Blocks, VendorSetting, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VendorSettings, QueueTicketBlockStoresTemplate)
{
    const std::string block = QueueBlock();
    ASSERT_EQ(block.size(), 109u);
    Bench bench;
    bench.Feed(block);
    const auto& queue = bench.Stored()["queue"];
    EXPECT_EQ(queue["enabled"], true);
    EXPECT_EQ(queue["copies"], 1);
    EXPECT_NE(queue["template"].get<std::string>().find("50 4c 45 41 53 45"), std::string::npos); // "PLEASE"
    EXPECT_FALSE(bench.AnyError());
    // The template is stored, not printed.
    bench.printer.Flush();
    EXPECT_TRUE(bench.receipts.empty());
}

TEST(VendorSettings, BrokenBlockIsReportedAndTheStreamGoesOn)
{
    Bench bench;
    // Buzzer block with a wrong fixed byte, then ordinary text.
    bench.Feed(Hex("1f1b1f 42 65 66 70 08 0a 00") + "after\n");
    const auto vendor = bench.EventsNamed("US ESC US 42");
    ASSERT_EQ(vendor.size(), 1u);
    EXPECT_EQ(vendor[0]["error"], "malformed block");
    EXPECT_EQ(bench.Stored()["buzzer"], false);
    const auto text = bench.EventsNamed("text");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back()["text"].get<std::string>().find("after"), std::string::npos);
}

TEST(VendorSettings, SelfTestPrintsAReceiptAndFactoryResetRestoresDefaults)
{
    Bench bench;
    bench.Feed(Hex("1f1b1f 13 14 08") + Hex("1f1b1f 67 00"));
    ASSERT_EQ(bench.receipts.size(), 1u);
    EXPECT_GT(bench.receipts[0].image.height, 300);
    EXPECT_EQ(bench.Stored()["printDensity"], 8);
    bench.Feed(Hex("1f1b1f 11 11 00"));
    EXPECT_EQ(bench.Stored()["printDensity"], 5);
}

} // namespace
} // namespace quorlin::vprinter::test
