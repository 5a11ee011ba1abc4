#pragma once

#include "commands/QrPreview.h"

#include <QDialog>
#include <QPixmap>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;

// The two-dimensional code test: the printer draws a QR code of the typed text itself from its
// own commands. Beside the text the dialog shows a preview drawn by the QR plug-in, made again
// whenever the text or a list changes; without the plug-in there is no preview, and sending works
// all the same. The preview is never sent to the printer.
class CBarCodeDialog : public QDialog {
    Q_OBJECT

public:
    explicit CBarCodeDialog(QWidget* parent = nullptr);
    // With a preview maker of its own (tests give one whose plug-in is missing).
    CBarCodeDialog(quorlin::commands::QrPreview preview, QWidget* parent = nullptr);

    // The preview shown, or a null picture when there is none.
    QPixmap preview() const;

private:
    void buildControls();
    // The text as the printer gets it: lines end in CR LF.
    std::string text() const;
    void makePreview();
    void onSend();

    quorlin::commands::QrPreview m_previewMaker;
    QComboBox* m_level = nullptr;
    QComboBox* m_scale = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QCheckBox* m_cut = nullptr;
    QLabel* m_preview = nullptr;
};
