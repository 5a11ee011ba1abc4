#include "ui/drivertest/CDriverTest.h"

#include "drivertest/PrinterSetup.h"
#include "support/CupsScheduler.h"

#include <QComboBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <memory>

using quorlin::test::CupsScheduler;
namespace dt = quorlin::drivertest;

namespace {

using PageLines = std::vector<std::vector<std::string>>;
const std::vector<std::string> kTestPage = {"恭喜！", "如果正确打印该信息，", "则说明打印机的驱动已经正确安装!",
                                            "驱动测试完成!"};

// Acts on the print dialog once it is up: it runs an event loop of its own, so the test reaches
// it from a timer. Gives up after about ten seconds.
void WhenPrintDialogOpens(std::function<void(QPrintDialog&)> act, int attempts = 500)
{
    QTimer::singleShot(20, qApp, [act = std::move(act), attempts]() mutable {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QPrintDialog*>(w); dialog && dialog->isVisible())
                return act(*dialog);
        if (attempts > 0)
            WhenPrintDialogOpens(std::move(act), attempts - 1);
    });
}

QPushButton* Button(CDriverTest& d, const char* name)
{
    return d.findChild<QPushButton*>(QString::fromLatin1(name));
}

QString PrinterName(CDriverTest& d)
{
    return d.findChild<QLabel*>(QStringLiteral("printerName"))->text();
}

} // namespace

// The driver test dialog against a CUPS scheduler of the test's own with two PDF printers,
// "front" (the default) and "back".
class TestCDriverTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CupsScheduler> m_cups;
    std::filesystem::path m_front, m_back;

    // The jobs since `lastId`, once the scheduler has finished with them.
    std::vector<CupsScheduler::Job> jobsAfter(int lastId) { return m_cups->SettledJobsAfter(lastId); }

private slots:
    void initTestCase()
    {
        if (const std::string why = CupsScheduler::WhyUnavailable(); !why.empty())
            QSKIP(why.c_str());
        m_cups = std::make_unique<CupsScheduler>();
        m_back = m_cups->AddQueue("back");
    }

    void init()
    {
        m_front = m_cups->AddQueue("front");
        m_cups->SetDefault("front");
        dt::SetApplicationPrinter({});
    }

    void fixedTextsFollowTheLanguageIndex_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("print");
        QTest::addColumn<QString>("advanced");
        QTest::newRow("English") << 0 << "Printer:"
                                 << "Print"
                                 << "Advence";
        QTest::newRow("Chinese") << 1 << "打印机:"
                                 << "打印"
                                 << "高级";
        QTest::newRow("any other") << 4 << "打印机:"
                                   << "打印"
                                   << "高级";
    }

    void fixedTextsFollowTheLanguageIndex()
    {
        QFETCH(int, language);
        CDriverTest dialog(language);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Driver Test"));
        QFETCH(QString, label);
        QFETCH(QString, print);
        QFETCH(QString, advanced);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("printerLabel"))->text(), label);
        QCOMPARE(Button(dialog, "print")->text(), print);
        QCOMPARE(Button(dialog, "advanced")->text(), advanced);
        QCOMPARE(Button(dialog, "choosePrinter")->text(), QStringLiteral("..."));
        QCOMPARE(PrinterName(dialog), QStringLiteral("front"));
    }

    void printSendsOneDriverTestJobAndGivesTheApplicationItsPrinterBack()
    {
        const dt::PrinterSetup applications = dt::PrinterSetup::Defaults(QStringLiteral("back"));
        dt::SetApplicationPrinter(applications);
        const int last = m_cups->LastJobId();
        CDriverTest dialog(0);
        QSignalSpy finished(&dialog, &CDriverTest::printFinished);
        QTest::mouseClick(Button(dialog, "print"), Qt::LeftButton);
        QVERIFY(!Button(dialog, "print")->isEnabled()); // printing, off the window's thread
        QVERIFY(finished.wait(30000));
        QVERIFY(Button(dialog, "print")->isEnabled());
        QVERIFY(dt::ApplicationPrinter() == applications);

        const auto jobs = jobsAfter(last);
        QCOMPARE(jobs.size(), std::size_t{1});
        QCOMPARE(jobs[0].title, std::string("Driver Test"));
        QCOMPARE(jobs[0].printer, std::string("front"));
        QVERIFY(jobs[0].completed);
        QCOMPARE(quorlin::test::PdfPageLines(m_front), PageLines{kTestPage});
    }

    void advancedPrintsTheCopiesAsPagesOfOneDocument()
    {
        const int last = m_cups->LastJobId();
        CDriverTest dialog(1);
        QSignalSpy finished(&dialog, &CDriverTest::printFinished);
        WhenPrintDialogOpens([](QPrintDialog& print) {
            auto* copies = print.findChild<QSpinBox*>(QStringLiteral("copies"));
            QVERIFY(copies);
            QCOMPARE(copies->value(), 1);
            copies->setValue(3);
            print.accept();
        });
        QTest::mouseClick(Button(dialog, "advanced"), Qt::LeftButton);
        QVERIFY(finished.wait(30000));

        const auto jobs = jobsAfter(last);
        QCOMPARE(jobs.size(), std::size_t{1});
        QCOMPARE(jobs[0].title, std::string("Vantrel Driver test"));
        QCOMPARE(jobs[0].printer, std::string("front")); // the system's default is offered
        QVERIFY(jobs[0].completed);
        QCOMPARE(quorlin::test::PdfPageLines(m_front), (PageLines{kTestPage, kTestPage, kTestPage}));
    }

    void choosingAnotherPrinterSendsPrintThereAndCancelKeepsTheChoice()
    {
        CDriverTest dialog(0);
        WhenPrintDialogOpens([](QPrintDialog& print) {
            auto* printers = print.findChild<QComboBox*>(QStringLiteral("printers"));
            QVERIFY(printers);
            QCOMPARE(printers->currentText(), QStringLiteral("front")); // preset with the stored printer
            printers->setCurrentIndex(printers->findText(QStringLiteral("back")));
            print.accept();
        });
        QTest::mouseClick(Button(dialog, "choosePrinter"), Qt::LeftButton);
        QCOMPARE(PrinterName(dialog), QStringLiteral("back"));

        WhenPrintDialogOpens([](QPrintDialog& print) {
            auto* printers = print.findChild<QComboBox*>(QStringLiteral("printers"));
            QVERIFY(printers);
            printers->setCurrentIndex(printers->findText(QStringLiteral("front")));
            print.reject();
        });
        QTest::mouseClick(Button(dialog, "choosePrinter"), Qt::LeftButton);
        QCOMPARE(PrinterName(dialog), QStringLiteral("back"));

        const int last = m_cups->LastJobId();
        QSignalSpy finished(&dialog, &CDriverTest::printFinished);
        QTest::mouseClick(Button(dialog, "print"), Qt::LeftButton);
        QVERIFY(finished.wait(30000));
        const auto jobs = jobsAfter(last);
        QCOMPARE(jobs.size(), std::size_t{1});
        QCOMPARE(jobs[0].printer, std::string("back"));
        QCOMPARE(quorlin::test::PdfPageLines(m_back), PageLines{kTestPage});
    }

    void cancelledAdvancedPrintsNothing()
    {
        const int last = m_cups->LastJobId();
        CDriverTest dialog(0);
        QSignalSpy finished(&dialog, &CDriverTest::printFinished);
        WhenPrintDialogOpens([](QPrintDialog& print) { print.reject(); });
        QTest::mouseClick(Button(dialog, "advanced"), Qt::LeftButton);
        QVERIFY(Button(dialog, "advanced")->isEnabled()); // a print would have disabled it
        QCOMPARE(finished.size(), 0);
        QVERIFY(jobsAfter(last).empty());
    }

    void withoutDefaultPrinterNothingIsSetAndPrintPrintsNothing()
    {
        m_cups->RemoveQueue("front");
        const dt::PrinterSetup applications = dt::PrinterSetup::Defaults(QStringLiteral("back"));
        dt::SetApplicationPrinter(applications);
        const int last = m_cups->LastJobId();
        CDriverTest dialog(0);
        QCOMPARE(PrinterName(dialog), QStringLiteral("printer not set..."));
        QSignalSpy finished(&dialog, &CDriverTest::printFinished);
        QTest::mouseClick(Button(dialog, "print"), Qt::LeftButton);
        QVERIFY(Button(dialog, "print")->isEnabled()); // a print would have disabled it
        QCOMPARE(finished.size(), 0);
        QVERIFY(jobsAfter(last).empty());
        QVERIFY(dt::ApplicationPrinter() == applications);
    }

    void cleanupTestCase() { m_cups.reset(); }
};

QTEST_MAIN(TestCDriverTest)
#include "tst_CDriverTest.moc"
