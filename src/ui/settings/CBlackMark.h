#pragma once

#include "commands/BlackMark.h"
#include "commands/CommandJobs.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

// Black-mark paper: switches the mark mode on and off, sets the longest ticket and the widest
// mark, where the printer cuts and where it starts printing relative to the mark, and prints three
// short test texts. The four distances are kept in Printer.ini (SET) once the printer took them.
// In 76 mode (the impact printer) the distances go in steps of 0.176 mm and the controls that
// printer has no use for are disabled.
class CBlackMark : public QDialog {
    Q_OBJECT

public:
    explicit CBlackMark(quorlin::commands::BlackMarkMode mode, QWidget* parent = nullptr);

    // The values the commands use: those last read from the boxes (at opening or by a setting).
    const quorlin::commands::BlackMarkValues& values() const { return m_values; }

private:
    void buildControls();
    // Reads every box in the dialog's order; nullopt after the validation message.
    std::optional<quorlin::commands::BlackMarkValues> readBoxes();
    // A setting command: reads the boxes, sends the block `build` makes of them, and keeps
    // `value` of them with `remember` once the printer has it.
    void runSetting(bool (*remember)(int), int quorlin::commands::BlackMarkValues::*value,
                    const std::function<quorlin::commands::Built(const quorlin::commands::BlackMarkValues&)>& build,
                    quorlin::commands::SendReport report = {});
    void showValues();

    quorlin::commands::BlackMarkMode m_mode;
    quorlin::commands::BlackMarkValues m_values;
    QLineEdit* m_cutOffset = nullptr;
    QLineEdit* m_maxLength = nullptr;
    QLineEdit* m_printToCut = nullptr;
    QLineEdit* m_maxWidth = nullptr;
    QRadioButton* m_feedDirection = nullptr;
    QRadioButton* m_backDirection = nullptr;
};
