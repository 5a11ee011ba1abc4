#pragma once

#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <memory>

// A chosen printer with the settings the user gave it in the print dialog (paper, orientation,
// duplex, colour, copies, the spooler's job options): the record the tool keeps of a printer
// choice, copied and handed back whole. Plain data; QPrinter itself cannot be copied.
namespace quorlin::drivertest {

struct PrinterSetup {
    QString name; // empty: no printer
    QPageLayout layout;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    QPrinter::ColorMode color = QPrinter::Color;
    int copies = 1;
    bool collate = true;
    QPrinter::PageOrder order = QPrinter::FirstPageFirst;
    QStringList spoolerOptions; // "name", "value" pairs as the print dialog left them

    bool IsSet() const { return !name.isEmpty(); }
    bool operator==(const PrinterSetup&) const = default;

    // What `printer` is set to now.
    static PrinterSetup Of(const QPrinter& printer);
    // The settings the system gives the printer `name` before anyone changes them.
    static PrinterSetup Defaults(const QString& name);
    // Sets `printer` to this record; the printer name first, since naming a printer resets the rest.
    void ApplyTo(QPrinter& printer) const;
};

// The application's printer: the one the application prints on. Empty until someone selects one.
// Window thread only.
const PrinterSetup& ApplicationPrinter();
void SetApplicationPrinter(const PrinterSetup& setup);

// A printer device set up as `setup`, or null when `setup` names no printer or one the spooler
// no longer offers.
std::unique_ptr<QPrinter> CreatePrinter(const PrinterSetup& setup);

} // namespace quorlin::drivertest
