#pragma once

#include <QDialog>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;

// Up to six pictures downloaded into the printer's logo memory in one FS q command, stored as
// logos 1, 2, 3 ... in slot order; empty slots are skipped. The download is a job on the window's
// link runner with its progress shown; its outcome comes in a message box.
class CDlgMultFlashDown : public QDialog {
    Q_OBJECT

public:
    static constexpr int kSlots = 6;

    explicit CDlgMultFlashDown(QWidget* parent = nullptr);

private:
    void buildControls();
    void onDownload();

    std::array<QLineEdit*, kSlots> m_paths{};
    QComboBox* m_dither = nullptr;
    QPushButton* m_download = nullptr;
};
