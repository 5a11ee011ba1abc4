#include "ui/settings/CP58DipSetting.h"

CP58DipSetting::CP58DipSetting(QWidget* parent)
    : DipSwitchDialog(quorlin::commands::DipFamily::P58, {"P58 DIP Settings"}, parent)
{
    setObjectName(QStringLiteral("CP58DipSetting"));
}
