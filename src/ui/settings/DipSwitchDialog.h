#pragma once

#include "commands/DipSwitches.h"

#include <QDialog>

#include <vector>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QGridLayout;

// The soft DIP switches of one printer family: one pair of radio buttons per switch, laid out
// from the family's table, plus the P80 serial speed list or the P76E characters-per-line group.
// It opens with the byte last set (Printer.ini); Set sends the byte and keeps it once the
// printer has it.
class DipSwitchDialog : public QDialog {
    Q_OBJECT

public:
    // Which texts go through the translation service: the P76E dialog keeps its caption and
    // radio texts as they are; the P80 characters-per-line pair is never translated.
    struct Texts {
        const char* caption;
        bool translateCaption = true;
        bool translateRadios = true;
    };

    DipSwitchDialog(quorlin::commands::DipFamily family, Texts texts, QWidget* parent = nullptr);

    const quorlin::commands::DipChoices& choices() const { return m_choices; }

private:
    void buildGroups(QGridLayout* grid, bool translateRadios);
    void buildExtra(QGridLayout* grid, int row);
    void showChoices();
    void onGroupClicked(std::size_t group, int choice);
    void onExtraChosen(int position);
    void onSet();

    quorlin::commands::DipFamily m_family;
    quorlin::commands::DipChoices m_choices;
    std::vector<QButtonGroup*> m_groups;
    QButtonGroup* m_charsPerLine = nullptr; // P76E
    QComboBox* m_speed = nullptr;           // P80
};
