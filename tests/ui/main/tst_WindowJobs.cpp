// The main window never waits on a printer: link work runs as jobs, each job leaves its own
// report, Stop ends a job, and what the window sends follows exactly what it shows.
#include "PrinterEnds.h"
#include "WindowDriver.h"

#include "console/ConsoleState.h"
#include "console/Translate.h"
#include "link/PrinterLink.h"
#include "support/NetNamespace.h"
#include "support/TempDir.h"
#include "ui/main/CDropEdit.h"
#include "ui/main/CTrellanDlg.h"
#include "ui/common/InfoBox.h"
#include "ui/common/LinkRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

using namespace std::chrono_literals;
using quorlin::test::PtyPrinter;
using quorlin::test::TcpPrinter;

namespace {

const QString kConnectFailed = QStringLiteral(
    "Network connection failed! If to confirm the current printer IP is correct, the cable interface connected, and "
    "restart the printer after the connection fails, you can try to increase timeout");

} // namespace

class TestWindowJobs : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<quorlin::test::TempDir> m_dir;
    std::unique_ptr<quorlin::test::ScopedEnv> m_config;
    QStringList m_messages;
    bool m_confirm = true;

    void writeIni(const std::string& text)
    {
        quorlin::test::WriteFile(m_dir->path() / "Printer.ini", "[Language Select]\nLanguage=0\n" + text);
    }

    std::unique_ptr<CTrellanDlg> openNetWindow(const char* address)
    {
        writeIni(std::string("[Printer Set]\nPort Select=3\n[Printer Address]\nIP=") + address + "\n");
        auto window = std::make_unique<CTrellanDlg>();
        window->show();
        settle(*window);
        m_messages.clear();
        return window;
    }

    template <typename T> static T* child(CTrellanDlg& w, const char* name) { return quorlin::test::Child<T>(w, name); }

    static void type(CTrellanDlg& w, const QString& text) { quorlin::test::Type(w, text); }
    static void click(CTrellanDlg& w, const char* name) { quorlin::test::Click(w, name); }
    static QString status(CTrellanDlg& w) { return quorlin::test::StatusLine(w); }
    static void settle(CTrellanDlg& w) { quorlin::test::Settle(w); }

private slots:
    void initTestCase()
    {
        quorlin::ui::SetInfoBoxObserver([this](const QString& text) { m_messages << text; });
        quorlin::ui::SetConfirmBoxAnswer([this](const QString& text) {
            m_messages << text;
            return m_confirm;
        });
    }

    void init()
    {
        m_dir = std::make_unique<quorlin::test::TempDir>();
        m_config = std::make_unique<quorlin::test::ScopedEnv>("QUORLIN_CONFIG_DIR", m_dir->path().string());
        quorlin::Console().inputCodePage = 936;
        m_confirm = true;
    }

    void cleanup()
    {
        m_config.reset();
        m_dir.reset();
    }

    // A printer that never answers (an address on a link whose far end is down, in a network
    // namespace of the test's own): the window keeps running its event loop through the three
    // connection attempts, reports the failure, and Stop ends a second attempt at once.
    void windowStaysResponsiveWhileAPrinterDoesNotAnswer()
    {
        const std::string why = quorlin::test::NamespaceUnavailable();
        if (!why.empty())
            QSKIP(why.c_str());
        quorlin::test::NetNamespace ns;
        ns.Ip({"link", "add", "v0", "type", "veth", "peer", "name", "v1"});
        ns.Up("v0", "10.77.0.1/24", std::nullopt); // v1 stays down: nobody holds 10.77.0.2
        const auto inside = ns.Enter();            // the window's link worker is made in here
        auto w = openNetWindow("10.77.0.2");

        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer probe;
        probe.setInterval(10);
        connect(&probe, &QTimer::timeout, this, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        QSignalSpy finished(w->runner(), &quorlin::ui::LinkRunner::jobFinished);
        type(*w, QStringLiteral("hello"));
        sinceTick.start();
        probe.start();
        click(*w, "send");
        QVERIFY(w->runner()->busy());
        QTRY_VERIFY_WITH_TIMEOUT(status(*w).startsWith(QStringLiteral("Connecting to 10.77.0.2:9100")), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000); // three attempts of one second
        probe.stop();
        QVERIFY2(status(*w).startsWith(kConnectFailed + QStringLiteral(" (10.77.0.2:9100: ")), qPrintable(status(*w)));
        QVERIFY2(longestGap <= 100, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(longestGap)));

        click(*w, "send");
        QTest::qWait(300);
        QVERIFY(w->runner()->busy());
        QElapsedTimer stopping;
        stopping.start();
        click(*w, "stop");
        w->runner()->waitIdle();
        QVERIFY2(stopping.elapsed() <= 200, qPrintable(QString::number(stopping.elapsed())));
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(status(*w), QStringLiteral("Stopped while connecting to 10.77.0.2:9100"));
        w.reset(); // the worker ends inside the namespace
    }

    // Every command shows its own report when it ends: never the line an earlier one left.
    void eachCommandLeavesItsOwnReport()
    {
        TcpPrinter printer("127.62.0.1");
        writeIni("[Printer Set]\nPort Select=3\nPrinter Select=0\n[Printer Address]\nIP=127.62.0.1\n");
        auto w = std::make_unique<CTrellanDlg>();
        w->show();
        settle(*w);
        const auto sent = [](int now, int total) {
            return QStringLiteral("Network send data successfully current sended:%1 bytes,total sended:%2 bytes ")
                .arg(now)
                .arg(total);
        };
        const auto sample = std::filesystem::file_size(std::filesystem::path(QUORLIN_SOURCE_DIR) /
                                                       "data/Text_Sample/Traditional_58.kwp");
        int total = 0;
        const auto run = [&](const char* button, int bytes, const QString& report) {
            click(*w, button);
            settle(*w);
            total += bytes;
            QCOMPARE(status(*w), report);
            QCOMPARE(printer.read(bytes).size(), bytes);
        };
        run("drawer", 6, QStringLiteral("Open the cash box success"));
        total = 6;
        run("selfTest", 5, sent(5, 11));
        run("cut", 7, sent(7, 18));
        run("factoryReset", 6, sent(6, 24));
        QVERIFY(m_messages.last().contains(QStringLiteral("factory settings")));
        // The sample and the cut: the cut's report with the total of both.
        const int traditional = static_cast<int>(sample) + 7;
        click(*w, "traditional");
        settle(*w);
        QCOMPARE(status(*w), sent(7, 24 + traditional));
        QCOMPARE(printer.read(traditional).size(), traditional);
        type(*w, QStringLiteral("AB"));
        run("send", 2, sent(2, 26 + traditional));
    }

    void factoryResetAsksFirst()
    {
        TcpPrinter printer("127.62.0.2");
        auto w = openNetWindow("127.62.0.2");
        m_confirm = false;
        click(*w, "factoryReset");
        settle(*w);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(printer.drain(), QByteArray());
        m_confirm = true;
        click(*w, "factoryReset");
        QCOMPARE(printer.read(6), QByteArray("\x1F\x1B\x1F\x11\x11\x00", 6));
    }

    // While a job runs: the busy pointer over the window, Stop at hand, a second job refused
    // with a status line that says why.
    void aRunningJobShowsBusyAndRefusesASecond()
    {
        const quorlin::test::SilentPrinter off("127.62.0.8");
        auto w = openNetWindow("127.62.0.8");
        type(*w, QStringLiteral("x"));
        for (const char* button : {"send", "cut", "drawer", "selfTest", "traditional"}) {
            QVERIFY(!w->runner()->busy());
            click(*w, "send");
            QTRY_VERIFY(w->runner()->busy());
            QCOMPARE(w->cursor().shape(), Qt::BusyCursor);
            QVERIFY(child<QPushButton>(*w, "stop")->isVisible());
            click(*w, button);
            QTRY_VERIFY(status(*w).contains(QStringLiteral("still busy")));
            click(*w, "stop");
            settle(*w);
            QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
        }
    }

    // The job bar takes the room kept for it: neither the window nor any other control moves or
    // changes size when it shows, nor when it hides again, job after job.
    void jobBarTakesItsPlaceWithoutGrowingTheWindow()
    {
        const quorlin::test::SilentPrinter off("127.62.0.9");
        auto w = openNetWindow("127.62.0.9");
        type(*w, QStringLiteral("x"));
        QTest::qWait(50); // the first layout pass
        const QSize size = w->size();
        const auto geometries = [&] {
            QList<QRect> rects;
            for (const char* name : {"composer", "status", "send"}) {
                const QWidget* control = child<QWidget>(*w, name);
                rects << QRect(control->mapTo(w.get(), QPoint(0, 0)), control->size());
            }
            return rects;
        };
        const QList<QRect> before = geometries();
        for (int job = 0; job < 2; ++job) {
            click(*w, "send");
            QTRY_VERIFY(child<QWidget>(*w, "jobBar")->isVisible());
            QTest::qWait(50);
            QCOMPARE(w->size(), size);
            QCOMPARE(geometries(), before);
            click(*w, "stop");
            settle(*w);
            QTest::qWait(50);
            QVERIFY(!child<QWidget>(*w, "jobBar")->isVisible());
            QCOMPARE(w->size(), size);
            QCOMPARE(geometries(), before);
        }
    }

    // Text typed for automatic sending goes out in the input code page with its terminating zero.
    void automaticSendingUsesTheInputCodePage()
    {
        TcpPrinter printer("127.62.0.3");
        auto w = openNetWindow("127.62.0.3");
        type(*w, QString::fromUtf8("中文"));
        child<QLineEdit>(*w, "period")->setText(QStringLiteral("50"));
        click(*w, "autoSend");
        QCOMPARE(printer.read(5), QByteArray("\xD6\xD0\xCE\xC4\x00", 5));
        click(*w, "autoSend");
    }

    // HEX on then off gives back exactly the typed text in every input code page.
    void hexOnAndOffGivesTheTextBack_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        QTest::newRow("936") << 936 << QString::fromUtf8("中文A") << QStringLiteral("D6 D0 CE C4 41");
        QTest::newRow("950") << 950 << QString::fromUtf8("繁體") << QStringLiteral("C1 63 C5 E9");
        QTest::newRow("932") << 932 << QString::fromUtf8("日本") << QStringLiteral("93 FA 96 7B");
        QTest::newRow("1251") << 1251 << QString::fromUtf8("Жук") << QStringLiteral("C6 F3 EA");
        QTest::newRow("1252") << 1252 << QString::fromUtf8("Café") << QStringLiteral("43 61 66 E9");
        QTest::newRow("65001") << 65001 << QString::fromUtf8("ü€") << QStringLiteral("C3 BC E2 82 AC");
    }

    void hexOnAndOffGivesTheTextBack()
    {
        QFETCH(int, codePage);
        QFETCH(QString, text);
        QFETCH(QString, hex);
        writeIni("");
        CTrellanDlg w;
        m_messages.clear();
        quorlin::Console().inputCodePage = codePage;
        type(w, text);
        click(w, "hex");
        QCOMPARE(child<CDropEdit>(w, "composer")->toPlainText(), hex);
        click(w, "hex");
        QCOMPARE(child<CDropEdit>(w, "composer")->toPlainText(), text);
        QVERIFY(m_messages.isEmpty());
    }

    // A port-kind click while the count is bad: the message, and nothing else changes.
    void badValueOnAPortKindClickKeepsWhatWasTyped()
    {
        TcpPrinter printer("127.62.0.4");
        auto w = openNetWindow("127.62.0.4");
        type(*w, QStringLiteral("typed text"));
        child<QLineEdit>(*w, "printerIp")->setText(QStringLiteral("127.62.0.99"));
        child<QLineEdit>(*w, "count")->setText(QStringLiteral("x"));
        click(*w, "port1");
        QCOMPARE(m_messages, QStringList{QStringLiteral("Please enter an integer.")});
        QCOMPARE(child<CDropEdit>(*w, "composer")->toPlainText(), QStringLiteral("typed text"));
        QCOMPARE(child<QLineEdit>(*w, "printerIp")->text(), QStringLiteral("127.62.0.99"));
        QVERIFY(child<QRadioButton>(*w, "port3")->isChecked());
        QVERIFY(!child<QRadioButton>(*w, "port1")->isChecked());
    }

    void periodThatIsNoWholeNumberGetsTheIntegerMessage()
    {
        writeIni("");
        CTrellanDlg w;
        m_messages.clear();
        type(w, QStringLiteral("A"));
        child<QLineEdit>(w, "period")->setText(QStringLiteral("1.5"));
        click(w, "autoSend");
        QCOMPARE(m_messages, QStringList{QStringLiteral("Please enter an integer.")});
    }

    // No port kind chosen (a bad Printer.ini value): automatic sending refuses like Send.
    void automaticSendingWithoutAPortKindSendsNothing()
    {
        TcpPrinter printer("127.62.0.5");
        writeIni("[Printer Set]\nPort Select=7\n[Printer Address]\nIP=127.62.0.5\n");
        CTrellanDlg w;
        w.show();
        type(w, QStringLiteral("ABC"));
        child<QLineEdit>(w, "period")->setText(QStringLiteral("20"));
        click(w, "autoSend");
        QCOMPARE(printer.drain(500ms), QByteArray());
        click(w, "autoSend");
    }

    // A new printer address typed while connected: the next Print goes to the address shown.
    void changedAddressWhileConnectedGoesToTheNewPrinter()
    {
        TcpPrinter first("127.62.0.6");
        TcpPrinter second("127.62.0.7");
        auto w = openNetWindow("127.62.0.6");
        type(*w, QStringLiteral("1"));
        click(*w, "send");
        QCOMPARE(first.read(1), QByteArray("1"));
        settle(*w);
        auto* address = child<QLineEdit>(*w, "printerIp");
        address->setFocus();
        address->setText(QStringLiteral("127.62.0.7"));
        QTest::keyClick(address, Qt::Key_Tab);
        settle(*w);
        type(*w, QStringLiteral("2"));
        click(*w, "send");
        QCOMPARE(second.read(1), QByteArray("2"));
        QCOMPARE(first.drain(), QByteArray());
    }

    // A serial device path typed into the list takes effect on Enter and on leaving the box.
    void typedSerialPathIsUsed()
    {
        PtyPrinter printer;
        writeIni("[Printer Set]\nPort Select=1\n[Port Name]\nCom Name=COM1\n");
        CTrellanDlg w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* com = child<QComboBox>(w, "com");
        com->setFocus();
        com->lineEdit()->selectAll();
        QTest::keyClicks(com->lineEdit(), QString::fromStdString(printer.path()));
        QTest::keyClick(com->lineEdit(), Qt::Key_Return);
        settle(w);
        QCOMPARE(status(w), QStringLiteral("Serial Port: ") + QString::fromStdString(printer.path()));
        type(w, QStringLiteral("via typed path"));
        click(w, "send");
        QCOMPARE(printer.read(14), QByteArray("via typed path"));

        // Leaving the box with another typed name chooses it as well.
        settle(w);
        com->setFocus();
        com->lineEdit()->selectAll();
        QTest::keyClicks(com->lineEdit(), QStringLiteral("COM42"));
        child<QLineEdit>(w, "count")->setFocus();
        settle(w);
        QCOMPARE(status(w), QStringLiteral("Serial Port: COM42"));
    }

    // The parallel port list takes a device path too, and one stored in Printer.ini stays.
    void storedParallelPathIsKeptAndUsed()
    {
        const auto fifo = m_dir->path() / "lp";
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        writeIni("[Printer Set]\nPort Select=0\n[Port Name]\nLpt Name=" + fifo.string() + "\n");
        CTrellanDlg w;
        w.show();
        QCOMPARE(child<QComboBox>(w, "lpt")->currentText().toStdString(), fifo.string());
        type(w, QStringLiteral("LP"));
        click(w, "send");
        settle(w);
        char got[2] = {};
        QCOMPARE(::read(reader, got, 2), 2);
        QCOMPARE(QByteArray(got, 2), QByteArray("LP"));
        ::close(reader);
    }
};

QTEST_MAIN(TestWindowJobs)
#include "tst_WindowJobs.moc"
