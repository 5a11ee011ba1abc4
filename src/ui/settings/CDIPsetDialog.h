#pragma once

#include "ui/settings/DipSwitchDialog.h"

// The soft DIP switches of the P76E impact printers.
class CDIPsetDialog : public DipSwitchDialog {
    Q_OBJECT

public:
    explicit CDIPsetDialog(QWidget* parent = nullptr);
};
