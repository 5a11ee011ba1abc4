#include "drivertest/DriverPrint.h"

#include "drivertest/TestPage.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

#include <array>
#include <optional>

namespace quorlin::drivertest {
namespace {

// The test page on QPainter: Qt starts the first page with the document, so BeginPage moves on
// to a new page from the second page on.
class QtPageDevice final : public PageDevice {
public:
    explicit QtPageDevice(QPrinter& printer) : m_printer(printer) {}

    TextMetrics Metrics() override
    {
        // The painter's default font, measured at the printer's resolution.
        const QFontMetrics metrics(QFont(), &m_printer);
        m_ascent = metrics.ascent();
        return {metrics.height(), metrics.leading()};
    }

    bool BeginDocument(std::string_view name) override
    {
        m_printer.setDocName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        return m_painter.begin(&m_printer);
    }

    bool BeginPage() override { return m_pages++ == 0 || m_printer.newPage(); }

    void DrawText(int x, int top, std::u16string_view text) override
    {
        m_painter.drawText(x, top + m_ascent, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    }

    bool EndPage() override { return m_printer.printerState() != QPrinter::Error; }

    bool EndDocument() override { return m_painter.end(); }

private:
    QPrinter& m_printer;
    QPainter m_painter;
    int m_ascent = 0;
    int m_pages = 0;
};

// A windowless Qt for a process that has none: printing needs the font database.
class GuiForPrinting {
public:
    GuiForPrinting()
    {
        if (!QCoreApplication::instance())
            m_app.emplace(m_argc, m_argv.data());
    }

    // False in a process whose Qt application has no GUI part: it cannot measure text.
    bool Ready() const { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

private:
    // QGuiApplication keeps referring to its arguments, so they live as long as it does.
    char m_name[11] = "quorlinctl";
    char m_platformOption[10] = "-platform";
    char m_platform[10] = "offscreen";
    std::array<char*, 4> m_argv = {m_name, m_platformOption, m_platform, nullptr};
    int m_argc = 3;
    std::optional<QGuiApplication> m_app;
};

} // namespace

bool PrintTestPages(QPrinter& printer, std::string_view name, int pages)
{
    QtPageDevice device(printer);
    return PrintTestDocument(device, name, pages);
}

DriverTestResult RunDriverTest(const DriverTestRequest& request, const PrinterCatalog& catalog)
{
    DriverTestResult result = ResolveDriverTest(request, catalog);
    if (result.error != DriverTestError::None)
        return result;
    result.error = DriverTestError::PrintFailed;
    const GuiForPrinting gui;
    if (!gui.Ready())
        return result;
    QPrinter printer;
    printer.setPrinterName(QString::fromStdString(result.printer));
    if (printer.outputFormat() == QPrinter::NativeFormat && PrintTestPages(printer, kDocumentName, request.copies))
        result.error = DriverTestError::None;
    return result;
}

} // namespace quorlin::drivertest
