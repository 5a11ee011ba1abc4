#include "ui/settings/CP80DIPSetting.h"

CP80DIPSetting::CP80DIPSetting(QWidget* parent)
    : DipSwitchDialog(quorlin::commands::DipFamily::P80, {"P80 DIP Settings"}, parent)
{
    setObjectName(QStringLiteral("CP80DIPSetting"));
}
