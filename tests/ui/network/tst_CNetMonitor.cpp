// The network monitor window against the virtual printer's configuration port on loopback: the
// lamps it paints for the status bytes the printer is told to give, and the status lines.
#include "Screenshot.h"
#include "VirtualPrinter.h"

#include "console/ConsoleState.h"
#include "link/PrinterLink.h"
#include "support/TempDir.h"
#include "ui/network/CNetMonitor.h"
#include "ui/common/InfoBox.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <mutex>

namespace {

// The lamps as letters, lamp 0 first: R red, G green, B black, - not drawn.
QString Letters(QWidget& window)
{
    QString letters;
    for (int i = 0; i < 10; ++i) {
        const auto* lamp = window.findChild<QLabel*>(QStringLiteral("lamp%1").arg(i));
        const QString colour = lamp->property("colour").toString();
        letters += colour == QLatin1String("red")     ? QLatin1Char('R')
                   : colour == QLatin1String("green") ? QLatin1Char('G')
                   : colour == QLatin1String("black") ? QLatin1Char('B')
                                                      : QLatin1Char('-');
    }
    return letters;
}

// The colour a lamp's picture shows at its middle.
QColor Shown(QWidget& window, int lamp)
{
    const auto* label = window.findChild<QLabel*>(QStringLiteral("lamp%1").arg(lamp));
    const QImage image = label->pixmap().toImage();
    return image.pixelColor(image.width() * 5 / 8, image.height() * 5 / 8);
}

} // namespace

class TestCNetMonitor : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<quorlin::vprinter::VirtualPrinter> m_printer;
    std::mutex m_mutex;
    QStringList m_notices;
    QStringList m_messages;

    QStringList notices()
    {
        std::lock_guard lock(m_mutex);
        return m_notices;
    }

    void control(const std::string& line) { QCOMPARE(QString::fromStdString(m_printer->Control(line)), "ok"); }

    static void click(QWidget& w, const char* name) { w.findChild<QPushButton*>(QString::fromLatin1(name))->click(); }

private slots:
    void initTestCase()
    {
        quorlin::SetNoticeSink([this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_notices << QString::fromStdString(line);
        });
        quorlin::ui::SetInfoBoxObserver([this](const QString& text) { m_messages << text; });
    }

    void init()
    {
        quorlin::vprinter::Options o;
        o.address = "127.62.1.1";
        o.rawPort = -1;
        o.configPort = 4000;
        m_printer = std::make_unique<quorlin::vprinter::VirtualPrinter>(o);
        std::string error;
        QVERIFY2(m_printer->Start(error), error.c_str());
        quorlin::Console().monitorFollowsPrinter = true;
        std::lock_guard lock(m_mutex);
        m_notices.clear();
        m_messages.clear();
    }

    void cleanup() { m_printer.reset(); }

    void lampsFollowTheStatusBytes()
    {
        control("status bytes 04 60 0c 00");
        auto* monitor = new CNetMonitor([] { return QStringLiteral("127.62.1.1"); });
        QPointer<CNetMonitor> alive(monitor);
        monitor->show();
        QCOMPARE(monitor->windowTitle(), QStringLiteral("Net monitor"));
        QCOMPARE(Letters(*monitor), QStringLiteral("----------"));
        click(*monitor, "start");
        QTRY_COMPARE(Letters(*monitor), QStringLiteral("RRGGGGGGRG"));
        QCOMPARE(quorlin::Console().monitorAddress(), std::string("127.62.1.1"));
        const QColor red = Shown(*monitor, 0), green = Shown(*monitor, 2);
        QVERIFY2(red.red() > 150 && red.green() < 100, qPrintable(red.name()));
        QVERIFY2(green.green() > 150 && green.red() < 100, qPrintable(green.name()));
        QTRY_VERIFY(notices().contains(QStringLiteral("Network monitoring connection is successful, are monitoring!")));
        quorlin::test::Screenshot(*monitor, QStringLiteral("net-monitor.png"));

        control("status bytes 08 00 00 00");
        QTRY_COMPARE(Letters(*monitor), QStringLiteral("GGGGRGGGGR"));
        control("status bytes 00 00 00 00"); // no news: the lamps stay
        QTest::qWait(600);
        QCOMPARE(Letters(*monitor), QStringLiteral("GGGGRGGGGR"));
        QCOMPARE(monitor->storedStatus(), 0x08000000u);

        // A second window opens with what the first one stores: only the alarm bits drawn.
        auto second = std::make_unique<CNetMonitor>([] { return QString(); });
        QCOMPARE(Letters(*second), QStringLiteral("---------R"));
        second.reset();

        click(*monitor, "stop");
        QCOMPARE(Letters(*monitor), QStringLiteral("BBBBBBBBBB"));
        QTRY_VERIFY(notices().contains(QStringLiteral("Network monitoring has quit!")));
        QTRY_VERIFY(!monitor->monitoring());

        click(*monitor, "return");
        QTRY_VERIFY(alive.isNull()); // the window is gone with its worker
        QVERIFY(m_messages.isEmpty());
    }

    // A printer that takes the connection but keeps silent is never shown online: lamps 0 to 8
    // black, the online lamp red, and the status line says it does not answer.
    void aSilentPrinterIsNotShownOnline()
    {
        control("status bytes 04 00 00 00");
        control("fault silent on");
        CNetMonitor monitor([] { return QStringLiteral("127.62.1.1"); });
        monitor.show();
        QStringList seen;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] { seen << Letters(monitor); });
        sampler.start(20);
        click(monitor, "start");
        QTRY_COMPARE(Letters(monitor), QStringLiteral("BBBBBBBBBR"));
        QTest::qWait(3000); // past five misses and a reconnection
        sampler.stop();
        for (const QString& letters : seen)
            QVERIFY2(!letters.contains(QLatin1Char('G')), qPrintable(letters));
        QCOMPARE(Letters(monitor), QStringLiteral("BBBBBBBBBR"));
        QCOMPARE(notices(), QStringList{"Network monitoring: the printer 127.62.1.1:4000 does not answer!"});

        control("fault silent off");
        QTRY_COMPARE(Letters(monitor), QStringLiteral("GGGGGGGGGG"));
        QTRY_VERIFY(notices().contains(QStringLiteral("Network monitoring connection is successful, are monitoring!")));
        click(monitor, "stop");
        QVERIFY(m_messages.isEmpty());
    }

    // Without "默认" the monitor watches the port settings' monitor address.
    void theMonitorAddressServesWhenItDoesNotFollowThePrinter()
    {
        control("status bytes 0c 00 04 00");
        quorlin::Console().monitorFollowsPrinter = false;
        quorlin::Console().setMonitorAddress("127.62.1.1");
        CNetMonitor monitor([] { return QStringLiteral("127.62.1.99"); });
        monitor.show();
        click(monitor, "start");
        QTRY_COMPARE(Letters(monitor), QStringLiteral("GGGGGGGGRR"));

        // An unusable address starts nothing and says why.
        click(monitor, "stop");
        QTRY_VERIFY(!monitor.monitoring());
        quorlin::Console().setMonitorAddress("");
        click(monitor, "start");
        QCOMPARE(m_messages, QStringList{"Please enter an IPv4 address such as 192.168.1.100."});
        QVERIFY(!monitor.monitoring());
    }

    // Closing a window that is still watching ends its worker without waiting for it.
    void closingWhileWatchingEndsAtOnce()
    {
        control("status bytes 04 00 00 00");
        auto* monitor = new CNetMonitor([] { return QStringLiteral("127.62.1.1"); });
        QPointer<CNetMonitor> alive(monitor);
        monitor->show();
        click(*monitor, "start");
        QTRY_COMPARE(Letters(*monitor), QStringLiteral("GGGGGGGGGG"));
        QElapsedTimer timer;
        timer.start();
        monitor->close();
        QTRY_VERIFY(alive.isNull());
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_MAIN(TestCNetMonitor)
#include "tst_CNetMonitor.moc"
