#include "ui/settings/CDIPsetDialog.h"

CDIPsetDialog::CDIPsetDialog(QWidget* parent)
    : DipSwitchDialog(quorlin::commands::DipFamily::P76E, {"P76E DIP Settings", false, false}, parent)
{
    setObjectName(QStringLiteral("CDIPsetDialog"));
}
