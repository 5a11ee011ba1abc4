#pragma once

#include "VirtualPrinter.h"

#include <QMainWindow>

#include <atomic>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace quorlin::vprinter {

// The printer as a person sees it: the paper roll (newest at the bottom), the stored NV logos,
// the stored settings, the status lamps (which can be switched here) and the latest events.
class PrinterWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PrinterWindow(VirtualPrinter& printer, QWidget* parent = nullptr);
    ~PrinterWindow() override;

private:
    void Refresh();
    void ShowPaper();
    void ShowLogos();
    void ShowState();

    VirtualPrinter& m_printer;
    std::atomic<bool> m_dirty{true};
    QScrollArea* m_paperScroll = nullptr;
    QLabel* m_paper = nullptr;
    QLabel* m_logos = nullptr;
    QPlainTextEdit* m_settings = nullptr;
    QPlainTextEdit* m_events = nullptr;
    std::vector<std::pair<QString, QLabel*>> m_lamps;
    std::vector<std::pair<QString, QCheckBox*>> m_switches;
};

} // namespace quorlin::vprinter
