#include "ui/drivertest/CPrinterSettings.h"

#include "drivertest/PrinterCatalog.h"
#include "drivertest/TestPage.h"
#include "ui/common/UiText.h"

#include <QPrintDialog>
#include <QPrinter>

namespace dt = quorlin::drivertest;

CPrinterSettings::~CPrinterSettings()
{
    Restore();
}

void CPrinterSettings::TakeDefaults(const dt::PrinterCatalog& catalog)
{
    m_setup = dt::PrinterSetup::Defaults(QString::fromStdString(catalog.DefaultPrinter()));
}

QString CPrinterSettings::Choose(QWidget* parent)
{
    // The dialog works on a printer of its own, so that Cancel cannot leave half a choice behind.
    QPrinter printer;
    if (m_setup.IsSet())
        m_setup.ApplyTo(printer);
    QPrintDialog dialog(&printer, parent);
    LimitPrintDialog(dialog);
    if (dialog.exec() == QDialog::Accepted)
        m_setup = dt::PrinterSetup::Of(printer);
    return PrinterName();
}

void CPrinterSettings::Select()
{
    if (!m_savedApplicationPrinter)
        m_savedApplicationPrinter = dt::ApplicationPrinter();
    dt::SetApplicationPrinter(m_setup);
}

void CPrinterSettings::Restore()
{
    if (!m_savedApplicationPrinter)
        return;
    dt::SetApplicationPrinter(*m_savedApplicationPrinter);
    m_savedApplicationPrinter.reset();
}

QString CPrinterSettings::PrinterName() const
{
    return m_setup.IsSet() ? m_setup.name : quorlin::ui::TranslateQ(dt::kNoPrinterName);
}

void CPrinterSettings::LimitPrintDialog(QPrintDialog& dialog)
{
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies);
}
