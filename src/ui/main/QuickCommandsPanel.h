#pragma once

#include "ui/common/UiText.h"

#include <QWidget>

class QComboBox;
class QPushButton;

// The main window's right-hand column: Send, the one-press printer commands, the buttons that
// open the driver test and the Advanced dialog, and the interface language.
class QuickCommandsPanel : public QWidget {
    Q_OBJECT

public:
    explicit QuickCommandsPanel(QWidget* parent = nullptr);

    // A command's button by its object name ("send", "preview", "cut", "drawer", "traditional",
    // "selfTest", "factoryReset", "driverPrint", "advanced").
    QPushButton* button(const char* name) const;
    QComboBox* languageList() const { return m_language; }
    void retranslate();

signals:
    void sendClicked();
    void previewClicked();
    void cutClicked();
    void drawerClicked();
    void traditionalClicked();
    void selfTestClicked();
    void factoryResetClicked();
    void driverPrintClicked();
    void advancedClicked();
    void languageChosen(int index);

private:
    quorlin::ui::KeyedTexts m_texts;
    QComboBox* m_language = nullptr;
};
