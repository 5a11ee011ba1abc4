#include "DialogBench.h"

#include "Bitmap.h"
#include "Screenshot.h"
#include "console/Settings.h"
#include "console/Translate.h"
#include "link/PrinterLink.h"
#include "support/RunCtl.h"
#include "ui/common/InfoBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <cstdlib>

namespace quorlin::test {

DialogBench::DialogBench(const char* address, const std::string& ini)
    : m_config("QUORLIN_CONFIG_DIR", m_dir.path().string()),
      m_cache("QUORLIN_CACHE_DIR", (m_dir.path() / "cache").string())
{
    // Written first: nothing may send before Printer.ini points at the test's own printer.
    WriteFile(dir() / "Printer.ini", std::string("[Language Select]\nLanguage=0\n[Printer Set]\nPort Select=3\n"
                                                 "[Printer Address]\nIP=") +
                                         address + "\n" + ini);
    vprinter::Options options;
    options.address = address;
    options.configPort = -1;
    options.outDir = dir() / "out";
    m_printer = std::make_unique<vprinter::VirtualPrinter>(options);
    std::string error;
    if (!m_printer->Start(error))
        qFatal("virtual printer: %s", error.c_str());
    PortConfig config;
    config.kind = PortKind::NET;
    config.printerAddress = ParseIpv4(address).value_or(0);
    m_runner.post([config] { Link().Configure(config); });
    ui::SetInfoBoxObserver([this](const QString& text) { messages << text; });
}

DialogBench::~DialogBench()
{
    ui::SetInfoBoxObserver(nullptr);
    m_runner.post([] { ClosePorts(); });
    m_runner.waitIdle();
    m_printer.reset();
}

nlohmann::json DialogBench::stored(const std::string& pointer)
{
    return m_printer->State()["stored"].value(nlohmann::json::json_pointer(pointer), nlohmann::json());
}

QStringList DialogBench::printedTexts()
{
    QStringList texts;
    for (const auto& event : m_printer->Events())
        if (event.value("cmd", "") == "text")
            texts << QString::fromStdString(event.value("text", ""));
    return texts;
}

std::string DialogBench::received()
{
    return ReadFileBytes(dir() / "out" / "raw-raw.bin");
}

std::string DialogBench::decode(const vprinter::Bitmap& image, const std::vector<std::string>& zbarOptions)
{
    const auto file = dir() / ("decode-" + std::to_string(++m_decoded) + ".png");
    if (!vprinter::WritePng(image, file))
        return "cannot write " + file.string();
    std::vector<std::string> args{"zbarimg", "-q"};
    args.insert(args.end(), zbarOptions.begin(), zbarOptions.end());
    args.push_back(file.string());
    return RunProgram(args).out;
}

std::string DialogBench::decodeReceipts(const std::vector<std::string>& zbarOptions)
{
    std::string all;
    for (const auto& receipt : m_printer->Receipts())
        all += decode(receipt.image, zbarOptions);
    return all;
}

std::string DialogBench::decodePaper(const std::vector<std::string>& zbarOptions)
{
    return decode(m_printer->CurrentPaper(), zbarOptions);
}

std::string DialogBench::status()
{
    return StatusText();
}

void DialogBench::settle()
{
    m_runner.waitIdle();
    QCoreApplication::processEvents();
}

void DialogBench::press(QWidget& dialog, const char* name)
{
    Click(dialog, name);
    settle();
}

bool DialogBench::waitReceived(std::size_t count)
{
    settle();
    for (int i = 0; i < 500; ++i) {
        if (received().size() >= count)
            return true;
        QTest::qWait(10);
    }
    return false;
}

void Click(QWidget& dialog, const char* name)
{
    Child<QAbstractButton>(dialog, name)->click();
}

QStringList ClippedTexts(QWidget& dialog)
{
    QStringList clipped;
    const auto check = [&](QWidget* w, const QString& text) {
        if (w->isVisibleTo(&dialog) && !text.isEmpty() && w->width() < w->minimumSizeHint().width())
            clipped << text;
    };
    for (QLabel* label : dialog.findChildren<QLabel*>())
        check(label, label->text());
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        check(button, button->text());
    return clipped;
}

QStringList ShowForLooking(QWidget& dialog, const QString& suffix)
{
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return {QStringLiteral("(the dialog never showed)")};
    Screenshot(dialog, dialog.objectName() + "-" + suffix + ".png");
    return ClippedTexts(dialog);
}

void AddLanguageRows()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QString();
    QTest::newRow("Chinese") << QStringLiteral("zh_CN");
}

QString SwitchLanguage(const QString& language)
{
    if (Translate_SetLang(kTranslateAppKey, language.toStdString()) != 0)
        return {};
    return language.isEmpty() ? QStringLiteral("en") : language;
}

void OnNextModal(std::function<void(QWidget&)> body)
{
    QTimer::singleShot(0, [body = std::move(body)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            QFAIL("no modal dialog opened");
            return;
        }
        body(*modal);
        modal->close();
    });
}

} // namespace quorlin::test
