#pragma once

#include <QDialog>

#include <array>

class QButtonGroup;

// The printer's four paper-saving functions: removing the blank space at the top of a ticket and
// compressing blank lines, line spacing and barcode height. Each has its own choices and its own
// button, which sends that one function; changing a choice alone sends nothing.
class DlgSettingSavePaper : public QDialog {
    Q_OBJECT

public:
    explicit DlgSettingSavePaper(QWidget* parent = nullptr);

private:
    void onApply(int function);

    std::array<QButtonGroup*, 4> m_choices{};
};
