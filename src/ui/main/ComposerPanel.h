#pragma once

#include "ui/common/UiText.h"

#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <string>

class CDropEdit;
class QCheckBox;
class QLineEdit;
class QTabBar;

// The main window's send composer: three pages of text or hexadecimal bytes, the repetition
// count with numbering, HEX, Clear, and the automatic-sending row. It turns what was typed into
// the bytes to send and says in a message box why when it cannot; the window runs the sends.
class ComposerPanel : public QWidget {
    Q_OBJECT

public:
    explicit ComposerPanel(QWidget* parent = nullptr);

    struct Values {
        QString text; // line breaks as CR LF
        bool hex = false;
        int count = 1;
        bool numbering = false;
        bool autoSend = false;
        int period = 500;
        bool cutPaper = false;
    };
    // The composer's values. A count or period that cannot be taken shows the validation message,
    // focuses that control and gives nullopt.
    std::optional<Values> takeValues();

    QString text() const;
    void setText(const QString& crlfText);
    bool hex() const;

    // The block one press of Send repeats: hexadecimal values, or the text in `codePage`. nullopt
    // after a message box (empty composer, bad hexadecimal, unconvertible code page).
    std::optional<std::string> sendBlock(const Values& values, int codePage);
    // The block automatic sending repeats (the text with a terminating zero, hexadecimal values,
    // or the cut command); nullopt after a message box.
    std::optional<std::string> autoBlock(const Values& values, int codePage);

    // Automatic sending has ended or been refused: the box shows it.
    void setAutoSendChecked(bool on);

    // Text files: their bytes through the system's character set, up to a zero byte.
    bool openTextFile(const QString& path);
    bool saveTextFile(const QString& path);
    void newText();
    void selectAll();

    void retranslate();

signals:
    void autoSendToggled(bool on);
    void cleared();
    // A file was opened or dropped and is now the remembered one.
    void fileOpened(const QString& path);
    // The text or the HEX box changed (the preview follows it).
    void contentChanged();

private:
    QLayout* buildOptionsRow();
    QLayout* buildAutomaticRow();
    void onHexToggled(bool on);
    void onClear();
    void onCountStep(int delta);
    void onPageChanged(int page);
    std::optional<std::string> encoded(const QString& text, int codePage);

    quorlin::ui::KeyedTexts m_texts;
    QLineEdit* m_count = nullptr;
    QCheckBox* m_numbering = nullptr;
    QCheckBox* m_hex = nullptr;
    QCheckBox* m_autoSend = nullptr;
    QLineEdit* m_period = nullptr;
    QCheckBox* m_cutPaper = nullptr;
    QTabBar* m_tabs = nullptr;
    CDropEdit* m_edit = nullptr;
    int m_page = 0;
    std::array<std::pair<QString, bool>, 3> m_pages{};
};
