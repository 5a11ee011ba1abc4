#pragma once

#include "drivertest/PrinterSetup.h"

#include <QString>

#include <optional>

class QPrintDialog;
class QWidget;
namespace quorlin::drivertest {
class PrinterCatalog;
}

// The printer chosen for the driver test: a private copy of its settings, and the swap that makes
// it the application's printer for the length of one print. Window thread only.
class CPrinterSettings {
public:
    CPrinterSettings() = default;
    // Gives the application back its own printer if a print left it swapped.
    ~CPrinterSettings();
    CPrinterSettings(const CPrinterSettings&) = delete;
    CPrinterSettings& operator=(const CPrinterSettings&) = delete;

    // Takes the system's default printer with its default settings; without one, none.
    void TakeDefaults(const quorlin::drivertest::PrinterCatalog& catalog);

    // Shows the print dialog preset with the copy; OK replaces the copy by the dialog's choice,
    // Cancel keeps it. Returns the printer name.
    QString Choose(QWidget* parent);

    // Makes the copy the application's printer, keeping the application's own to give back.
    void Select();
    // Gives the application's own printer back, if Select took it.
    void Restore();

    // The chosen printer's name, or "printer not set..." (translated) when there is none.
    QString PrinterName() const;
    const quorlin::drivertest::PrinterSetup& Setup() const { return m_setup; }

    // The print dialog as the driver test shows it: no page ranges, no selection, no printing
    // to a file (the test is about the driver).
    static void LimitPrintDialog(QPrintDialog& dialog);

private:
    quorlin::drivertest::PrinterSetup m_setup;
    std::optional<quorlin::drivertest::PrinterSetup> m_savedApplicationPrinter;
};
