#pragma once

#include "ui/logos/LogoDialogParts.h"

// Old NV logos: opens a picture (the current logo path, shared with the NV graphics dialog),
// downloads it into the printer's logo memory (FS q, at most 576 dots wide), prints logo 1 in
// one of four sizes with a feed and an optional cut (FS p), clears the logo memory, and opens the
// multiple-logo dialog. Sends are jobs on the window's link runner; the status line shows the
// link's report after each.
class CLogoDialog : public quorlin::ui::LogoMemoryDialog {
    Q_OBJECT

public:
    explicit CLogoDialog(QWidget* parent = nullptr);

private:
    void onDownload();
};
