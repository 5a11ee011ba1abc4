#pragma once

#include <string>

// The main window's keys in Printer.ini. Read once when the window starts and written once when
// it closes; the input code page is only read here (the Advanced dialog writes it).
namespace quorlin {

struct MainSettings {
    std::string printerAddress = "192.168.123.100"; // [Printer Address] IP
    std::string comName = "COM1";                   // [Port Name] Com Name
    std::string lptName = "LPT1";                   // [Port Name] Lpt Name
    int portSelect = 3;                             // [Printer Set] Port Select (PortKind, NET)
    int printerSelect = 2;                          // [Printer Set] Printer Select (POS-80)
    int baudRate = 9600;                            // [Printer Set] BaudRate Select
    int language = 1;                               // [Language Select] Language
    int codePage = 936;                             // [CodePage Select] CodePage
};

MainSettings LoadMainSettings();

// Writes every key except the code page. False when the file could not be written.
bool SaveMainSettings(const MainSettings& settings);

} // namespace quorlin
