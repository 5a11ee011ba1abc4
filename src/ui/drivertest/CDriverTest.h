#pragma once

#include "ui/drivertest/CPrinterSettings.h"

#include <QDialog>

#include <memory>
#include <string_view>

class QLabel;
class QPrinter;
class QPushButton;
class QThread;

// The driver print test: prints a short fixed text through the system print spooler on the
// printer chosen here (Print) or in the print dialog (Advanced), to prove that the printer's
// driver is installed. The printing itself runs on a thread of its own, so the window stays
// responsive while the spooler takes the job; the dialog stays open after each print.
class CDriverTest : public QDialog {
    Q_OBJECT

public:
    // `languageIndex` 0 shows the fixed texts in English, any other in Chinese.
    explicit CDriverTest(int languageIndex, QWidget* parent = nullptr);
    // Waits for a print still under way.
    ~CDriverTest() override;

signals:
    // A print started by Print or Advanced has ended, whatever its outcome.
    void printFinished();

private:
    void buildControls(int languageIndex);
    void onChoose();
    void onPrint();
    void onAdvanced();
    // Prints `pages` test pages on `printer` off the window's thread; `thenRestore` gives the
    // application its own printer back afterwards.
    void startPrinting(std::unique_ptr<QPrinter> printer, std::string_view name, int pages, bool thenRestore);
    void onPrintingEnded(bool thenRestore);

    CPrinterSettings m_settings;
    QLabel* m_printerName = nullptr;
    QPushButton* m_choose = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_advanced = nullptr;
    std::unique_ptr<QThread> m_printing;
};
