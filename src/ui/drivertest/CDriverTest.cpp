#include "ui/drivertest/CDriverTest.h"

#include "drivertest/DriverPrint.h"
#include "drivertest/PrinterCatalog.h"
#include "drivertest/TestPage.h"
#include "ui/common/CommonLook.h"
#include "ui/common/UiText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QThread>

namespace dt = quorlin::drivertest;

namespace {

// Texts this dialog chooses by the language index instead of translating them.
QString ByLanguage(int languageIndex, const char* english, const char* chinese)
{
    return QString::fromUtf8(languageIndex == 0 ? english : chinese);
}

} // namespace

CDriverTest::CDriverTest(int languageIndex, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDriverTest"));
    setWindowTitle(quorlin::ui::TranslateQ("Driver Test"));
    quorlin::ui::ApplyCommonLook(this);
    buildControls(languageIndex);

    m_settings.TakeDefaults(*dt::SystemPrinters());
    m_printerName->setText(m_settings.PrinterName());

    connect(m_choose, &QPushButton::clicked, this, &CDriverTest::onChoose);
    connect(m_print, &QPushButton::clicked, this, &CDriverTest::onPrint);
    connect(m_advanced, &QPushButton::clicked, this, &CDriverTest::onAdvanced);
}

CDriverTest::~CDriverTest()
{
    if (m_printing)
        m_printing->wait();
}

void CDriverTest::buildControls(int languageIndex)
{
    auto* label = new QLabel(ByLanguage(languageIndex, "Printer:", "打印机:"), this);
    label->setObjectName(QStringLiteral("printerLabel"));
    m_printerName = new QLabel(this);
    m_printerName->setObjectName(QStringLiteral("printerName"));
    m_printerName->setMinimumWidth(220);
    m_choose = new QPushButton(QStringLiteral("..."), this);
    m_choose->setObjectName(QStringLiteral("choosePrinter"));
    m_print = new QPushButton(ByLanguage(languageIndex, "Print", "打印"), this);
    m_print->setObjectName(QStringLiteral("print"));
    m_print->setDefault(true);
    m_advanced = new QPushButton(ByLanguage(languageIndex, "Advence", "高级"), this);
    m_advanced->setObjectName(QStringLiteral("advanced"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_printerName, 0, 1);
    grid->addWidget(m_choose, 0, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(m_advanced);
    grid->addLayout(buttons, 1, 0, 1, 3);
}

void CDriverTest::onChoose()
{
    m_printerName->setText(m_settings.Choose(this));
}

void CDriverTest::onPrint()
{
    m_settings.Select();
    auto printer = dt::CreatePrinter(dt::ApplicationPrinter());
    if (!printer) {
        // No printer, or one that has gone: nothing is printed, as the spooler would refuse it.
        m_settings.Restore();
        return;
    }
    startPrinting(std::move(printer), dt::kDocumentName, 1, true);
}

void CDriverTest::onAdvanced()
{
    auto printer = std::make_unique<QPrinter>();
    QPrintDialog dialog(printer.get(), this);
    CPrinterSettings::LimitPrintDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The copies are pages of one document, so the spooler must not multiply them again.
    const int copies = printer->copyCount();
    printer->setCopyCount(1);
    startPrinting(std::move(printer), dt::kAdvancedDocumentName, copies, false);
}

void CDriverTest::startPrinting(std::unique_ptr<QPrinter> printer, std::string_view name, int pages, bool thenRestore)
{
    if (m_printing)
        m_printing->wait(); // the last print has already ended: its buttons came back
    for (QPushButton* b : {m_choose, m_print, m_advanced})
        b->setEnabled(false);
    m_printing.reset(QThread::create([printer = std::shared_ptr<QPrinter>(std::move(printer)), name, pages] {
        dt::PrintTestPages(*printer, name, pages);
    }));
    connect(m_printing.get(), &QThread::finished, this, [this, thenRestore] { onPrintingEnded(thenRestore); });
    m_printing->start();
}

void CDriverTest::onPrintingEnded(bool thenRestore)
{
    if (thenRestore)
        m_settings.Restore();
    for (QPushButton* b : {m_choose, m_print, m_advanced})
        b->setEnabled(true);
    emit printFinished();
}
