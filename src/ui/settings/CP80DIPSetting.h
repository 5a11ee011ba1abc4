#pragma once

#include "ui/settings/DipSwitchDialog.h"

// The soft DIP switches of the P80 thermal printers.
class CP80DIPSetting : public DipSwitchDialog {
    Q_OBJECT

public:
    explicit CP80DIPSetting(QWidget* parent = nullptr);
};
