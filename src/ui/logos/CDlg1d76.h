#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace quorlin::ui {
class PicturePreview;
}

// A picture printed once as a raster bit image (GS v 0) at its own full width: the printer's
// print width is chosen from a list, and the picture must be at least that wide. The dialog keeps
// its own picture path, not the current logo path. The print is a job on the window's link runner;
// the status line shows the link's report after it.
class CDlg1d76 : public QDialog {
    Q_OBJECT

public:
    explicit CDlg1d76(QWidget* parent = nullptr);

    // What Open does with the chosen file: it becomes the picture to print, shown in the preview.
    void openPicture(const QString& path);

private:
    void buildControls();
    void onPrint();

    QString m_path;
    quorlin::ui::PicturePreview* m_preview = nullptr;
    QComboBox* m_width = nullptr;
    QLineEdit* m_status = nullptr;
};
