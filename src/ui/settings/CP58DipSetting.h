#pragma once

#include "ui/settings/DipSwitchDialog.h"

// The soft DIP switches of the P58 thermal printers.
class CP58DipSetting : public DipSwitchDialog {
    Q_OBJECT

public:
    explicit CP58DipSetting(QWidget* parent = nullptr);
};
