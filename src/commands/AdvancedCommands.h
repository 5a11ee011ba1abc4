#pragma once

#include "commands/CommandResult.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The printer settings of the Advanced dialog, each turned into the block the printer takes.
// Lists are data: what the dialog shows, the word the command line takes and the byte sent.
// Builders take list positions (counted from 0) or the plain numbers shown, and refuse anything
// outside the list or range.
namespace quorlin::commands {

using namespace std::string_view_literals;

// One entry of a setting list: the entry's text (the English key where the dialog translates
// it), the command-line word and the parameter byte the printer receives.
struct ListChoice {
    std::string_view text;
    std::string_view name;
    std::uint8_t value;
};

// An entry whose whole block is fixed.
struct FixedChoice {
    std::string_view text;
    std::string_view name;
    std::string_view bytes;
};

// Impact printers: Delta value "0" ... "F", sent as its position.
// clang-format off
inline constexpr std::array<ListChoice, 16> kDeltaValues{{
    {"0", "0", 0x0}, {"1", "1", 0x1}, {"2", "2", 0x2}, {"3", "3", 0x3},
    {"4", "4", 0x4}, {"5", "5", 0x5}, {"6", "6", 0x6}, {"7", "7", 0x7},
    {"8", "8", 0x8}, {"9", "9", 0x9}, {"A", "A", 0xA}, {"B", "B", 0xB},
    {"C", "C", 0xC}, {"D", "D", 0xD}, {"E", "E", 0xE}, {"F", "F", 0xF},
}};
// clang-format on

// Impact printers: print density.
// clang-format off
inline constexpr std::array<ListChoice, 3> kImpactDensities{{
    {"LIGHT",  "light",  0x33},
    {"NORMAL", "normal", 0x55},
    {"DARK",   "dark",   0x77},
}};
// clang-format on

// Impact printers: buzzer.
// clang-format off
inline constexpr std::array<ListChoice, 2> kBuzzerChoices{{
    {"ON",  "on",  0x08},
    {"OFF", "off", 0x06},
}};
// clang-format on

// clang-format off
inline constexpr std::array<ListChoice, 4> kSerialSpeeds{{
    {"9600",   "9600",   0x00},
    {"19200",  "19200",  0x01},
    {"38400",  "38400",  0x02},
    {"115200", "115200", 0x03},
}};
// clang-format on

// clang-format off
inline constexpr std::array<ListChoice, 2> kCutterAlarmChoices{{
    {"ON",  "on",  0x01},
    {"OFF", "off", 0x00},
}};
// clang-format on

// The width bytes do not follow the list order: 72, 76 and 80 mm came first in the firmware.
// clang-format off
inline constexpr std::array<ListChoice, 8> kPrintWidths{{
    {"48mm", "48mm", 0x03},
    {"52mm", "52mm", 0x04},
    {"56mm", "56mm", 0x05},
    {"64mm", "64mm", 0x06},
    {"68mm", "68mm", 0x07},
    {"72mm", "72mm", 0x00},
    {"76mm", "76mm", 0x01},
    {"80mm", "80mm", 0x02},
}};
// clang-format on

// What closing the lid does.
// clang-format off
inline constexpr std::array<ListChoice, 3> kLidCloseCuts{{
    {"Not cut paper",                "off",          0x00},
    {"Cut paper not walk the paper", "cut",          0x01},
    {"Cut paper and walk the paper", "cut-and-feed", 0x02},
}};
// clang-format on

// Sound and light alarm when a ticket is not taken.
// clang-format off
inline constexpr std::array<ListChoice, 3> kAlarmModes{{
    {"OFF",                     "off",   0x00},
    {"Re-cut the paper timing", "recut", 0x01},
    {"The alarm does not wait", "now",   0x02},
}};
// clang-format on

// clang-format off
inline constexpr std::array<ListChoice, 2> kReprintChoices{{
    {"ON",  "on",  0x55},
    {"OFF", "off", 0x33},
}};
// clang-format on

// English has a short block of its own; the four double-byte languages go by "FONT" and a number.
// clang-format off
inline constexpr std::array<FixedChoice, 5> kPrinterLanguages{{
    {"Chinese Simplified",  "Chinese-Simplified",  "\x1F\x1B\x1F\x46\x4F\x4E\x54\x00"sv},
    {"Chinese TradiTional", "Chinese-Traditional", "\x1F\x1B\x1F\x46\x4F\x4E\x54\x01"sv},
    {"Korean",              "Korean",              "\x1F\x1B\x1F\x46\x4F\x4E\x54\x02"sv},
    {"Japanese",            "Japanese",            "\x1F\x1B\x1F\x46\x4F\x4E\x54\x03"sv},
    {"English",             "English",             "\x1F\x1B\x1F\xBF\x0A"sv},
}};
// clang-format on

// clang-format off
inline constexpr std::array<FixedChoice, 2> kUsbModes{{
    {"USB Printing", "printing",    "\x1F\x1B\x1F\xB8\x13\x14\x00\x00"sv},
    {"Virtual COM",  "virtual-com", "\x1F\x1B\x1F\xB8\x13\x14\x01\x00"sv},
}};
// clang-format on

// Whether the printer reports a fixed USB serial number or a random one.
// clang-format off
inline constexpr std::array<FixedChoice, 2> kUsbPortModes{{
    {"Fix USB",    "fixed",  "\x1F\x1B\x1F\xFB\x01\x02\x01"sv},
    {"Random USB", "random", "\x1F\x1B\x1F\xFB\x01\x02\x00"sv},
}};
// clang-format on

// The barcode test: GS k in the form with a length byte (system m), the module width of GS w,
// the data and the caption printed under the bars.
struct BarcodeTest {
    std::string_view type;
    std::string_view name; // the command-line word (no parentheses to quote)
    std::uint8_t system;
    std::uint8_t moduleWidth;
    std::string_view data;
    std::string_view caption;
};
// clang-format off
inline constexpr std::array<BarcodeTest, 9> kBarcodeTests{{
    {"UPC_A",      "UPC_A",   0x41, 3, "01234567890",  "UPC_A 012345678905"},
    {"UPC_E",      "UPC_E",   0x42, 3, "01234567890",  "UPC_E 01234505"},
    {"EAN(JAN)13", "EAN13",   0x43, 3, "012345678901", "EAN(JAN)13 012345678901"},
    {"EAN(JAN)8",  "EAN8",    0x44, 3, "0123456",      "EAN(JAN)8 0123456"},
    {"CODE39",     "CODE39",  0x45, 3, "0123456",      "CODE39 0123456"},
    {"ITF",        "ITF",     0x46, 3, "0123456789",   "ITF 0123456789"},
    {"CODABAR",    "CODABAR", 0x47, 2, "B1234567890B", "CODABAR 0123456789"},
    {"CODE93",     "CODE93",  0x48, 3, "0123456789",   "CODE93 0123456789"},
    {"CODE128",    "CODE128", 0x49, 3, "{B01234567",   "CODE128 01234567"}, // "{B": code set B
}};
// clang-format on

// Ranges of the plain number lists.
inline constexpr int kSensitivityMin = 1, kSensitivityMax = 24;
inline constexpr int kBarcodeHeightMin = 1, kBarcodeHeightMax = 255;
inline constexpr int kPrintDensityMin = 1, kPrintDensityMax = 8;
inline constexpr int kTimeoutMin = 0, kTimeoutMax = 65535; // seconds, sent in two bytes

// Where the Advanced dialog's lists and boxes open.
struct AdvancedOpening {
    static constexpr int delta = 5;         // "5"
    static constexpr int impactDensity = 1; // "NORMAL"
    static constexpr int sensitivity = 12;  // also the second sensitivity
    static constexpr int barcodeType = 0;   // "UPC_A"
    static constexpr int barcodeHeight = 129;
    static constexpr int buzzer = 1;           // "OFF"
    static constexpr int serialSpeed = 1;      // "19200"
    static constexpr int cutterAlarm = 0;      // "ON"
    static constexpr int printerCodeTable = 0; // "0:PC437(Europe)"
    static constexpr int printWidth = 5;       // "72mm"
    static constexpr int lidCloseCut = 0;
    static constexpr int printDensity = 5;
    static constexpr int alarmMode = 0;         // "OFF"
    static constexpr int takePaperTimeout = 10; // seconds
    static constexpr int alarmTimeout = 300;    // seconds
    static constexpr int printerLanguage = 0;   // "Chinese Simplified"
    static constexpr int reprint = 0;           // "ON"
};

// Impact printers: print the H test line.
Built PrintHLine();
Built SetDelta(int position);
Built SetImpactDensity(int position);
Built SetBuzzer(int position);
// The printer's default code table: the number of the entry at `position` of kPrinterCodeTables.
Built SetDefaultCodeTable(int position);
// The code page sample in font B, then in font A: four blocks.
Built PrintCodePageSample();
// One block: the barcode of the type at `type` (kBarcodeTests) `height` dots tall, then its caption.
Built PrintBarcodeTest(int type, int height);
// Black-mark sensor sensitivity, 1 to 24; the second block only with a second sensitivity
// (the "SensH" box).
Built SetSensitivity(int sensitivity, std::optional<int> second);
Built SetSerialSpeed(int position);
Built SetUsbMode(int position);
Built SetUsbPort(int position);
Built SetCutterAlarm(int position);
Built SetPrintWidth(int position);
Built SetLidCloseCut(int position);
Built SetPrintDensity(int density);
// The two timeouts in seconds, 0 to 65535 each, sent high byte first.
Built SetAlarm(int mode, long long takePaperTimeout, long long alarmTimeout);
Built SetPrinterLanguage(int position);
Built SetReprint(int position);

// The 152 bytes of the code page sample: every byte from 80 to FF in single-byte mode, then a cut.
std::string CodePageSample();

} // namespace quorlin::commands
