#pragma once

#include "ui/logos/LogoDialogParts.h"

#include <optional>
#include <utility>

// NV graphics under two key codes (GS ( L): defines the current logo path's picture at its own
// size under kc1 kc2, prints a stored graphic in one of four sizes with a feed and an optional
// cut, deletes one graphic or all. kc1 must lie in 32 .. 126 to define or print; a definition of
// 65 535 bytes or more is refused. Sends are jobs on the window's link runner; the status line
// shows the link's report after each.
class CDlgNvlogo2 : public quorlin::ui::LogoMemoryDialog {
    Q_OBJECT

public:
    explicit CDlgNvlogo2(QWidget* parent = nullptr);

private:
    // kc1 and kc2 as typed (unsigned decimal numbers); nullopt after the validation message.
    std::optional<std::pair<int, int>> readKeyCodes();
    void onDownload();
    void onPrint();
    void onDelete(bool all);

    QLineEdit* m_kc1 = nullptr;
    QLineEdit* m_kc2 = nullptr;
};
