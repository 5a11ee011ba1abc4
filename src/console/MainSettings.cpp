#include "console/MainSettings.h"

#include "console/Settings.h"

namespace quorlin {

MainSettings LoadMainSettings()
{
    const MainSettings d;
    MainSettings s;
    s.printerAddress = ReadSettingText("Printer Address", "IP", d.printerAddress);
    s.comName = ReadSettingText("Port Name", "Com Name", d.comName);
    s.lptName = ReadSettingText("Port Name", "Lpt Name", d.lptName);
    s.portSelect = ReadSettingInt("Printer Set", "Port Select", d.portSelect);
    s.printerSelect = ReadSettingInt("Printer Set", "Printer Select", d.printerSelect);
    s.baudRate = ReadSettingInt("Printer Set", "BaudRate Select", d.baudRate);
    s.language = ReadSettingInt("Language Select", "Language", d.language);
    s.codePage = ReadSettingInt("CodePage Select", "CodePage", d.codePage);
    return s;
}

bool SaveMainSettings(const MainSettings& s)
{
    bool ok = WriteSettingText("Printer Address", "IP", s.printerAddress);
    ok = WriteSettingText("Port Name", "Com Name", s.comName) && ok;
    ok = WriteSettingText("Port Name", "Lpt Name", s.lptName) && ok;
    ok = WriteSettingInt("Printer Set", "Port Select", s.portSelect) && ok;
    ok = WriteSettingInt("Printer Set", "Printer Select", s.printerSelect) && ok;
    ok = WriteSettingInt("Printer Set", "BaudRate Select", s.baudRate) && ok;
    ok = WriteSettingInt("Language Select", "Language", s.language) && ok;
    return ok;
}

} // namespace quorlin
