#pragma once

#include "ui/common/UiText.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>

class ComposerPanel;
class QComboBox;
class QLabel;
class QListWidget;
class QScrollArea;
class QTimer;
namespace quorlin::preview {
class BackgroundPreviewer;
}

// A small window beside the main window that shows the composer's bytes (text through the input
// code page, or HEX) as the printer would print them, and the commands found in them. It follows
// the composer as it is edited, a short pause after the last change; the picture is drawn on a
// thread of its own, so a long text never holds up the window. Nothing is sent.
class ReceiptPreview : public QDialog {
    Q_OBJECT

public:
    explicit ReceiptPreview(ComposerPanel* composer, QWidget* parent = nullptr);
    ~ReceiptPreview() override;

    // True while a picture is being drawn on the previewer's thread.
    bool drawing() const;
    void retranslate();

public slots:
    // The composer changed: draw again once the editing pauses.
    void schedule();

signals:
    // A new picture and command list are shown.
    void rendered();

protected:
    // A closed preview draws nothing; it catches up when it is shown again.
    void showEvent(QShowEvent* event) override;

private:
    struct Shown;
    void render();
    void showResult(const Shown& shown);
    void showProblem(const QString& problem);

    QPointer<ComposerPanel> m_composer;
    QTimer* m_pause = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_picture = nullptr;
    QScrollArea* m_scroll = nullptr;
    QListWidget* m_commands = nullptr;
    QComboBox* m_paper = nullptr;
    quorlin::ui::KeyedTexts m_texts;
    std::uint64_t m_requested = 0; // ticket of the newest request
    // Last member: its thread is joined before anything it reports to goes away.
    std::unique_ptr<quorlin::preview::BackgroundPreviewer> m_previewer;
};
