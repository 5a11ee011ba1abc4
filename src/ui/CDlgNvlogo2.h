#pragma once

#include <QDialog>

#include <optional>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quorlin::ui {
class PicturePreview;
}

// NV graphics under two key codes (GS ( L): defines the current logo path's picture at its own
// size under kc1 kc2, prints a stored graphic in one of four sizes with a feed and an optional
// cut, deletes one graphic or all. kc1 must lie in 32 .. 126 to define or print; a definition of
// 65 535 bytes or more is refused. Sends are jobs on the window's link runner; the status line
// shows the link's report after each.
class CDlgNvlogo2 : public QDialog {
    Q_OBJECT

public:
    explicit CDlgNvlogo2(QWidget* parent = nullptr);

    // What Open Logo does with the chosen file (see CLogoDialog::openPicture).
    void openPicture(const QString& path);

private:
    void buildControls();
    // kc1 and kc2 as typed (unsigned decimal numbers); nullopt after the validation message.
    std::optional<std::pair<int, int>> readKeyCodes();
    void onDownload();
    void onPrint();
    void onDelete(bool all);

    quorlin::ui::PicturePreview* m_preview = nullptr;
    QLineEdit* m_kc1 = nullptr;
    QLineEdit* m_kc2 = nullptr;
    QButtonGroup* m_size = nullptr;
    QCheckBox* m_cut = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_print = nullptr;
    QLineEdit* m_status = nullptr;
};
