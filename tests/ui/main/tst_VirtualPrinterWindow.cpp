// The main window against the virtual printer: what the printer receives and prints.
#include "LanguageLibrary.h"
#include "VirtualPrinter.h"

#include "console/Settings.h"
#include "console/Translate.h"
#include "link/PrinterLink.h"
#include "support/TempDir.h"
#include "ui/main/CDropEdit.h"
#include "ui/main/CTrellanDlg.h"
#include "ui/common/InfoBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <memory>

using quorlin::vprinter::VirtualPrinter;

class TestVirtualPrinterWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<quorlin::test::TempDir> m_dir;
    std::unique_ptr<quorlin::test::ScopedEnv> m_config;
    std::unique_ptr<VirtualPrinter> m_printer;

    // What arrived on a channel ("raw" for TCP 9100, "serial"), once `size` bytes are there.
    QByteArray received(const char* channel, qsizetype size)
    {
        const auto file = m_dir->path() / "out" / (std::string("raw-") + channel + ".bin");
        QByteArray bytes;
        for (int i = 0; i < 300 && bytes.size() < size; ++i) {
            QTest::qWait(10);
            const std::string data = quorlin::ReadFileBytes(file);
            bytes = QByteArray(data.data(), static_cast<qsizetype>(data.size()));
        }
        return bytes;
    }

    QStringList printedTexts()
    {
        QStringList texts;
        for (const auto& event : m_printer->Events())
            if (event.value("cmd", "") == "text")
                texts << QString::fromStdString(event.value("text", ""));
        return texts;
    }

    std::unique_ptr<CTrellanDlg> openWindow(const std::string& ini)
    {
        quorlin::test::WriteFile(m_dir->path() / "Printer.ini", "[Language Select]\nLanguage=0\n" + ini);
        auto window = std::make_unique<CTrellanDlg>();
        window->show();
        return window;
    }

    template <typename T> static T* child(CTrellanDlg& w, const char* name)
    {
        T* found = w.findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(quorlin::test::LoadLanguageLibrary(), 0);
        quorlin::ui::SetInfoBoxObserver([](const QString& text) { QFAIL(qPrintable("unexpected box: " + text)); });
    }

    void init()
    {
        m_dir = std::make_unique<quorlin::test::TempDir>();
        m_config = std::make_unique<quorlin::test::ScopedEnv>("QUORLIN_CONFIG_DIR", m_dir->path().string());
        quorlin::vprinter::Options options;
        options.address = "127.61.2.1";
        options.configPort = -1;
        options.serial = true;
        options.outDir = m_dir->path() / "out";
        m_printer = std::make_unique<VirtualPrinter>(options);
        std::string error;
        QVERIFY2(m_printer->Start(error), error.c_str());
    }

    void cleanup()
    {
        quorlin::ClosePorts();
        m_printer.reset();
        m_config.reset();
        m_dir.reset();
    }

    void numberedRepetitionsArriveAndPrint()
    {
        auto w = openWindow("[Printer Set]\nPort Select=3\n[Printer Address]\nIP=127.61.2.1\n");
        child<CDropEdit>(*w, "composer")->setPlainText(QStringLiteral("BLOCK\n"));
        child<QLineEdit>(*w, "count")->setText(QStringLiteral("3"));
        child<QCheckBox>(*w, "numbering")->click();
        child<QPushButton>(*w, "send")->click();
        const QByteArray expected("No.1\r\nBLOCK\r\nNo.2\r\nBLOCK\r\nNo.3\r\nBLOCK\r\n");
        QCOMPARE(received("raw", expected.size()), expected);
        QTRY_COMPARE(printedTexts(), (QStringList{"No.1", "BLOCK", "No.2", "BLOCK", "No.3", "BLOCK"}));
    }

    void traditionalSamplePrintsTraditionalChinese()
    {
        // The sample is Big5: the printer's language is set to traditional Chinese first.
        m_printer->Inject("setup", {0x1F, 0x1B, 0x1F, 0x46, 0x4F, 0x4E, 0x54, 0x01});
        auto w = openWindow("[Printer Set]\nPort Select=3\nPrinter Select=0\n[Printer Address]\nIP=127.61.2.1\n");
        child<QPushButton>(*w, "traditional")->click();
        const std::string sample =
            quorlin::ReadFileBytes(std::filesystem::path(QUORLIN_SOURCE_DIR) / "data/Text_Sample/Traditional_58.kwp");
        const QByteArray expected = QByteArray(sample.data(), static_cast<qsizetype>(sample.size())) +
                                    QByteArray("\x1D\x56\x42\x00\x0A\x0A\x00", 7);
        QCOMPARE(received("raw", expected.size()), expected);
        QTRY_VERIFY(printedTexts().contains(QString::fromUtf8("繁體中文列印測試")));
        QVERIFY(printedTexts().contains(QString::fromUtf8("感謝您使用本公司產品！")));
    }

    void drawerOverTheSerialPort()
    {
        auto w = openWindow("[Printer Set]\nPort Select=1\n[Port Name]\nCom Name=" + m_printer->SerialPath() + "\n");
        child<QPushButton>(*w, "drawer")->click();
        QCOMPARE(received("serial", 6), QByteArray("\x1B\x70\x00\x1E\xFF\x00", 6));
        // The bytes reach the printer before the link worker reports the job done.
        QTRY_COMPARE(child<QLineEdit>(*w, "status")->text(), QStringLiteral("Open the cash box success"));
    }
};

QTEST_MAIN(TestVirtualPrinterWindow)
#include "tst_VirtualPrinterWindow.moc"
