#include "ui/firmware/UpgradeDialog.h"

#include "FileDialogAnswer.h"
#include "UpgradePrinter.h"
#include "ui/common/InfoBox.h"
#include "ui/common/LinkRunner.h"
#include "ui/main/JobBar.h"

#include <QApplication>
#include <QFileDialog>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using quorlin::firmware::test::SamplePath;
using quorlin::firmware::test::UpgradePrinter;

// The upgrade dialog against the virtual printer over loopback TCP: choosing a file by the file
// dialog and by drops, the check at every choice and at the press, the transfer with its
// progress and final message, Stop, and closing or destroying the dialog while a transfer runs.
class TestUpgradeDialog : public QObject {
    Q_OBJECT

private:
    static QString sample(const char* name) { return QString::fromStdString(SamplePath(name).string()); }
    static QPushButton* button(UpgradeDialog& d, const char* name)
    {
        return d.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QString pathText(UpgradeDialog& d) { return d.findChild<QPlainTextEdit*>("path")->toPlainText(); }
    static QProgressBar* progress(UpgradeDialog& d) { return d.findChild<QProgressBar*>("progress"); }

    // Answers the next file dialog: notes its title and filters, then picks `path` (or cancels).
    void answerFileDialog(const QString& path)
    {
        quorlin::test::AnswerFileDialog(path, [this](QFileDialog& dialog) {
            m_fileDialogTitle = dialog.windowTitle();
            m_fileDialogFilters = dialog.nameFilters();
        });
    }

    static void drop(UpgradeDialog& d, const QList<QUrl>& urls)
    {
        // As a drag from the desktop does: Qt hands the drop to the widget that took the drag.
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &event);
    }

    // Starts the upgrade of `file` and waits until the bar has passed `position`.
    void startAndReach(UpgradeDialog& d, const char* file, int position)
    {
        drop(d, {QUrl::fromLocalFile(sample(file))});
        QVERIFY(button(d, "upgrade")->isEnabled());
        QTest::mouseClick(button(d, "upgrade"), Qt::LeftButton);
        QVERIFY(d.transferRunning());
        QTRY_VERIFY_WITH_TIMEOUT(progress(d)->value() >= position, 15000);
    }

    std::unique_ptr<quorlin::ui::LinkRunner> m_runner;
    std::unique_ptr<UpgradePrinter> m_printer;
    QStringList m_messages;
    QString m_fileDialogTitle;
    QStringList m_fileDialogFilters;

private slots:
    void initTestCase()
    {
        quorlin::StartSockets();
        m_runner = std::make_unique<quorlin::ui::LinkRunner>();
        quorlin::ui::SetInfoBoxObserver([this](const QString& text) { m_messages << text; });
    }

    void init()
    {
        m_messages.clear();
        m_printer = std::make_unique<UpgradePrinter>("127.46.16.4");
        quorlin::Link().Configure(m_printer->ConfigFor(quorlin::PortKind::NET));
        quorlin::SetStatusText("");
    }

    void cleanup()
    {
        // Hooks a test set with its own locals.
        quorlin::ui::SetConfirmBoxAnswer(nullptr);
        quorlin::ui::SetInfoBoxObserver([this](const QString& text) { m_messages << text; });
        m_runner->waitIdle();
        QCoreApplication::processEvents();
        m_printer.reset();
    }

    void cleanupTestCase()
    {
        quorlin::ui::SetInfoBoxObserver(nullptr);
        m_runner.reset();
    }

    void opensASampleAndUpgrades()
    {
        UpgradeDialog dialog(0, 3);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Program upgrade"));
        QVERIFY(!button(dialog, "upgrade")->isEnabled());
        QVERIFY(!button(dialog, "stop")->isEnabled());

        answerFileDialog(sample("short.fmw"));
        QTest::mouseClick(button(dialog, "openFirmware"), Qt::LeftButton);
        QCOMPARE(m_fileDialogTitle, QStringLiteral("Open the FMW firmware upgrade file"));
        QCOMPARE(m_fileDialogFilters, QStringList{QStringLiteral("fmwFile (*.fmw)")});
        QCOMPARE(pathText(dialog), sample("short.fmw"));
        QVERIFY(button(dialog, "upgrade")->isEnabled());

        QList<int> positions;
        connect(progress(dialog), &QProgressBar::valueChanged, this, [&](int value) { positions << value; });
        QSignalSpy finished(&dialog, &UpgradeDialog::upgradeFinished);
        QTest::mouseClick(button(dialog, "upgrade"), Qt::LeftButton);
        QVERIFY(!button(dialog, "openFirmware")->isEnabled());
        QVERIFY(!button(dialog, "upgrade")->isEnabled());
        QVERIFY(button(dialog, "stop")->isEnabled());
        QVERIFY(finished.wait(20000));

        QCOMPARE(m_messages, QStringList{QStringLiteral("Upgrade is complete !")});
        QCOMPARE(progress(dialog)->value(), 100);
        QVERIFY(positions.size() > 5);
        QCOMPARE(positions.first(), 5);
        QVERIFY(std::is_sorted(positions.begin(), positions.end()));
        QVERIFY(button(dialog, "openFirmware")->isEnabled());
        QVERIFY(button(dialog, "upgrade")->isEnabled());
        QVERIFY(!button(dialog, "stop")->isEnabled());
        QVERIFY(m_printer->UpgradesReach(1));
        QCOMPARE(QString::fromStdString(quorlin::StatusText()), QStringLiteral("Upgrade is complete !"));
    }

    void failureShowsTheCodeInChinese()
    {
        m_printer->Tell("firmware wrong length");
        UpgradeDialog dialog(1, 3);
        QSignalSpy finished(&dialog, &UpgradeDialog::upgradeFinished);
        drop(dialog, {QUrl::fromLocalFile(sample("short.fmw"))});
        QTest::mouseClick(button(dialog, "upgrade"), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_messages,
                 QStringList{QString::fromUtf8(
                     "升级过程发生故障 Code: 12!\n RL[74 7F 80 80]\n 打印机没有确认文件长度；打印机未写入任何数据")});
        QVERIFY(button(dialog, "upgrade")->isEnabled());
        QCOMPARE(m_printer->Upgrades(), 0);
    }

    void chineseFileDialogAndACancelKeepsTheChoice()
    {
        UpgradeDialog dialog(1, 3);
        answerFileDialog(sample("long.fmw"));
        QTest::mouseClick(button(dialog, "openFirmware"), Qt::LeftButton);
        QCOMPARE(m_fileDialogTitle, QStringLiteral("打开FMW固件升级文件"));
        QCOMPARE(m_fileDialogFilters, QStringList{QStringLiteral("fmw文件 (*.fmw)")});
        answerFileDialog(QString());
        QTest::mouseClick(button(dialog, "openFirmware"), Qt::LeftButton);
        QCOMPARE(pathText(dialog), sample("long.fmw"));
        QVERIFY(button(dialog, "upgrade")->isEnabled());
        QVERIFY(button(dialog, "openFirmware")->isEnabled());
        QVERIFY(m_messages.isEmpty());
    }

    void drops_data()
    {
        QTest::addColumn<QStringList>("items"); // names in the test's folder, or a sample
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a sample") << QStringList{"@tagged.fmw"} << QString() << true;
        QTest::newRow("a link to a sample") << QStringList{"link.fmw"} << QString() << true;
        QTest::newRow("two files") << QStringList{"@short.fmw", "@long.fmw"}
                                   << QStringLiteral("Please select a single file") << false;
        QTest::newRow("nothing") << QStringList{} << QStringLiteral("Please select a single file") << false;
        QTest::newRow("a folder") << QStringList{"folder"} << QStringLiteral("Please select the correct file") << false;
        QTest::newRow("a link to a folder")
            << QStringList{"folder-link"} << QStringLiteral("Please select the correct file") << false;
        QTest::newRow("a missing file") << QStringList{"missing.fmw"}
                                        << QStringLiteral("Please select the correct file") << false;
        QTest::newRow("a dangling link") << QStringList{"dangling.fmw"}
                                         << QStringLiteral("Please select the correct file") << false;
        QTest::newRow("no firmware") << QStringList{"text.fmw"} << QStringLiteral("Please select a valid file")
                                     << false;
        QTest::newRow("4095 bytes") << QStringList{"short4095.fmw"} << QStringLiteral("Please select a valid file")
                                    << false;
    }

    void drops()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, message);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString root = dir.path();
        QVERIFY(QDir(root).mkdir("folder"));
        QVERIFY(QFile::link(root + "/folder", root + "/folder-link"));
        QVERIFY(QFile::link(sample("tagged.fmw"), root + "/link.fmw"));
        QVERIFY(QFile::link(root + "/gone.fmw", root + "/dangling.fmw"));
        quorlin::test::WriteFile((root + "/text.fmw").toStdString(), std::string(8192, 't'));
        std::string truncated = quorlin::test::ReadFile(SamplePath("tagged-2048.fmw"));
        truncated.pop_back();
        quorlin::test::WriteFile((root + "/short4095.fmw").toStdString(), truncated);

        UpgradeDialog dialog(0, 3);
        drop(dialog, {QUrl::fromLocalFile(sample("short.fmw"))}); // an earlier good choice
        QList<QUrl> urls;
        for (const QString& item : items)
            urls << QUrl::fromLocalFile(item.startsWith('@') ? sample(item.mid(1).toLatin1().constData())
                                                             : root + "/" + item);
        drop(dialog, urls);
        QCOMPARE(m_messages, message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(button(dialog, "upgrade")->isEnabled(), taken);
        if (taken)
            QCOMPARE(pathText(dialog), QFileInfo(urls.first().toLocalFile()).canonicalFilePath());
        else if (items.size() == 1)
            QVERIFY(pathText(dialog).isEmpty());
    }

    void upgradeChecksTheFileAgainAtThePress()
    {
        QTemporaryDir dir;
        const QString copy = dir.path() + "/copy.fmw";
        QVERIFY(QFile::copy(sample("short.fmw"), copy));
        UpgradeDialog dialog(0, 3);
        drop(dialog, {QUrl::fromLocalFile(copy)});
        QVERIFY(button(dialog, "upgrade")->isEnabled());
        quorlin::test::WriteFile(copy.toStdString(), std::string(65536, 'x'));

        QTest::mouseClick(button(dialog, "upgrade"), Qt::LeftButton);
        QCOMPARE(m_messages, QStringList{QStringLiteral("Please select a valid file")});
        QVERIFY(pathText(dialog).isEmpty());
        QVERIFY(!button(dialog, "upgrade")->isEnabled());
        QVERIFY(button(dialog, "openFirmware")->isEnabled());
        QVERIFY(!dialog.transferRunning());
        QTest::qWait(200);
        QVERIFY(m_printer->Printer().Events().empty());
    }

    // Stop, Escape and the close button ask first; a no lets the transfer go on, a yes stops it.
    // After a stop the message (or, when the dialog closed, the status line) says the printer
    // needs the upgrade run again.
    void stoppingAsksFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Stop") << QStringLiteral("stop") << false;
        QTest::newRow("Escape") << QStringLiteral("escape") << true;
        QTest::newRow("close button") << QStringLiteral("close") << true;
    }

    void stoppingAsksFirst()
    {
        QFETCH(QString, how);
        QFETCH(bool, closes);
        const QString question = QStringLiteral(
            "Stopping now leaves the printer without working firmware until the upgrade is run again. Stop?");
        QStringList asked;
        bool answer = false;
        quorlin::ui::SetConfirmBoxAnswer([&](const QString& text) {
            asked << text;
            return answer;
        });
        UpgradeDialog dialog(0, 3);
        dialog.show();
        QSignalSpy finished(&dialog, &UpgradeDialog::upgradeFinished);
        startAndReach(dialog, "long-1m.fmw", 20);
        const auto press = [&] {
            if (how == QLatin1String("stop"))
                QTest::mouseClick(button(dialog, "stop"), Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        };
        press();
        QCOMPARE(asked, QStringList{question});
        const int at = progress(dialog)->value();
        QTRY_VERIFY_WITH_TIMEOUT(progress(dialog)->value() > at, 10000); // the transfer goes on
        QVERIFY(dialog.transferRunning());
        QVERIFY(dialog.isVisible());

        answer = true;
        press();
        QCOMPARE(asked.size(), 2);
        const QString stopped =
            QStringLiteral("The upgrade was cancelled !\n The printer needs the upgrade run again before it works.");
        if (closes) {
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(m_messages.isEmpty());
            QCOMPARE(QString::fromStdString(quorlin::StatusText()), QString(stopped).remove(QLatin1Char('\n')));
        } else {
            QVERIFY(finished.wait(10000));
            QCOMPARE(m_messages, QStringList{stopped});
            QVERIFY(button(dialog, "upgrade")->isEnabled());
            QVERIFY(button(dialog, "openFirmware")->isEnabled());
        }
        QVERIFY(progress(dialog)->value() < 100);
        // A dialog that closes is hidden before the link worker has wound the stopped job up.
        QTRY_VERIFY_WITH_TIMEOUT(!m_runner->busy(), 10000);
        QVERIFY(!quorlin::Link().IsOpen(quorlin::PortKind::NET));
        QCOMPARE(m_printer->Upgrades(), 0);
    }

    // The job bars of the windows behind the dialog stay hidden: the dialog's own bar is the one
    // that shows the transfer, and no Stop is at hand elsewhere once the final message shows.
    void oneProgressBarShowsTheTransfer()
    {
        QWidget window; // as the main window and the Advanced dialog hold one
        auto* jobBar = new quorlin::ui::JobBar(m_runner.get(), &window);
        window.show();
        UpgradeDialog dialog(0, 3);
        dialog.show();
        const auto visibleBars = [] {
            int bars = 0;
            for (QWidget* widget : QApplication::allWidgets())
                bars += qobject_cast<QProgressBar*>(widget) && widget->isVisible();
            return bars;
        };
        bool stopAtHand = true;
        quorlin::ui::SetInfoBoxObserver([&](const QString& text) {
            m_messages << text;
            stopAtHand = jobBar->isVisible() || jobBar->findChild<QPushButton*>(QStringLiteral("stop"))->isEnabled();
        });
        QSignalSpy finished(&dialog, &UpgradeDialog::upgradeFinished);
        startAndReach(dialog, "short.fmw", 5); // the printer's check alone takes 1.5 s
        QCOMPARE(visibleBars(), 1);
        QVERIFY(progress(dialog)->isVisible());
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_messages, QStringList{QStringLiteral("Upgrade is complete !")});
        QVERIFY(!stopAtHand);

        // Any other job still shows on the job bar (once the worker has put the upgrade down).
        m_runner->waitIdle();
        QVERIFY(m_runner->start([](quorlin::JobControl&) { return quorlin::LinkResult::Success(); }));
        QVERIFY(jobBar->isVisible());
        m_runner->waitIdle();
        QTRY_VERIFY(!jobBar->isVisible());
    }

    void destroyingTheDialogDuringATransferStopsIt()
    {
        auto dialog = std::make_unique<UpgradeDialog>(0, 3);
        startAndReach(*dialog, "short-1m.fmw", 20);
        dialog.reset();
        m_runner->waitIdle();
        QCoreApplication::processEvents(); // the job's end finds the dialog gone
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(
            QString::fromStdString(quorlin::StatusText()),
            QStringLiteral("The upgrade was cancelled ! The printer needs the upgrade run again before it works."));
        QCOMPARE(m_printer->Upgrades(), 0);
    }
};

QTEST_MAIN(TestUpgradeDialog)
#include "tst_UpgradeDialog.moc"
