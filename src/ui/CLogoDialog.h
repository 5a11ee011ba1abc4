#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quorlin::ui {
class PicturePreview;
}

// Old NV logos: opens a picture (the current logo path, shared with the NV graphics dialog),
// downloads it into the printer's logo memory (FS q, at most 576 dots wide), prints logo 1 in
// one of four sizes with a feed and an optional cut (FS p), clears the logo memory, and opens the
// multiple-logo dialog. Sends are jobs on the window's link runner; the status line shows the
// link's report after each.
class CLogoDialog : public QDialog {
    Q_OBJECT

public:
    explicit CLogoDialog(QWidget* parent = nullptr);

    // What Open Logo does with the chosen file: it becomes the current logo path, and the preview
    // and status line show it.
    void openPicture(const QString& path);

private:
    void buildControls();
    void onDownload();
    void onPrint();
    void onClear();

    quorlin::ui::PicturePreview* m_preview = nullptr;
    QButtonGroup* m_size = nullptr;
    QCheckBox* m_cut = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_print = nullptr;
    QLineEdit* m_status = nullptr;
};
