#include "drivertest/PrinterSetup.h"

#include <QPrintEngine>

namespace quorlin::drivertest {
namespace {

// The print engine's key for the spooler's job options. Qt's CUPS engine keeps the options the
// print dialog's properties page sets under this key (the value has been stable since Qt 5);
// other engines ignore it.
constexpr auto kSpoolerOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

PrinterSetup& AppPrinter()
{
    static PrinterSetup setup;
    return setup;
}

} // namespace

PrinterSetup PrinterSetup::Of(const QPrinter& printer)
{
    PrinterSetup setup;
    setup.name = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    setup.layout = printer.pageLayout();
    setup.duplex = printer.duplex();
    setup.color = printer.colorMode();
    setup.copies = printer.copyCount();
    setup.collate = printer.collateCopies();
    setup.order = printer.pageOrder();
    if (const QPrintEngine* engine = printer.printEngine())
        setup.spoolerOptions = engine->property(kSpoolerOptionsKey).toStringList();
    return setup;
}

PrinterSetup PrinterSetup::Defaults(const QString& name)
{
    if (name.isEmpty())
        return {};
    QPrinter printer;
    printer.setPrinterName(name);
    return Of(printer);
}

void PrinterSetup::ApplyTo(QPrinter& printer) const
{
    printer.setPrinterName(name);
    printer.setPageLayout(layout);
    printer.setDuplex(duplex);
    printer.setColorMode(color);
    printer.setCopyCount(copies);
    printer.setCollateCopies(collate);
    printer.setPageOrder(order);
    if (!spoolerOptions.isEmpty())
        printer.printEngine()->setProperty(kSpoolerOptionsKey, spoolerOptions);
}

const PrinterSetup& ApplicationPrinter()
{
    return AppPrinter();
}

void SetApplicationPrinter(const PrinterSetup& setup)
{
    AppPrinter() = setup;
}

std::unique_ptr<QPrinter> CreatePrinter(const PrinterSetup& setup)
{
    if (!setup.IsSet())
        return nullptr;
    auto printer = std::make_unique<QPrinter>();
    setup.ApplyTo(*printer);
    // Qt falls back to writing a PDF file when the name is not a printer the spooler offers.
    if (printer->outputFormat() != QPrinter::NativeFormat || printer->printerName() != setup.name)
        return nullptr;
    return printer;
}

} // namespace quorlin::drivertest
