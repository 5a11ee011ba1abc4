// The main window's network group driven through its buttons: what reaches a printer on a fake
// USB port, the virtual printer's configuration port on loopback, or, for Set address over the
// network, a virtual printer on a host of its own in a network namespace.
#include "PrinterEnds.h"
#include "PrinterHost.h"

#include "console/ConsoleState.h"
#include "console/Settings.h"
#include "link/PrinterLink.h"
#include "netadmin/NetCommands.h"
#include "support/TempDir.h"
#include "ui/common/InfoBox.h"
#include "ui/common/IpAddressEdit.h"
#include "ui/common/LinkRunner.h"
#include "ui/main/CTrellanDlg.h"
#include "ui/network/CDlgAutoIp.h"
#include "ui/network/CNetMonitor.h"
#include "ui/network/PingWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <ifaddrs.h>
#include <netinet/in.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using quorlin::test::PtyPrinter;
using quorlin::test::TcpPrinter;

namespace {

// Every IPv4 address of every interface of the calling thread's namespace.
QStringList Addresses()
{
    QStringList out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next)
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET)
            out << QString::fromLatin1(a->ifa_name) + QLatin1Char(' ') +
                       QString::fromStdString(quorlin::FormatIpv4(
                           ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr)));
    ::freeifaddrs(list);
    return out;
}

template <typename T> QList<T*> TopLevels()
{
    QList<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w))
            found << t;
    return found;
}

} // namespace

class TestNetworkGroup : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<quorlin::test::TempDir> m_dir;
    std::unique_ptr<quorlin::test::ScopedEnv> m_config;
    QStringList m_messages;
    std::function<void()> m_atBox; // runs while a message box would show

    void writeIni(const std::string& text)
    {
        quorlin::test::WriteFile(m_dir->path() / "Printer.ini", "[Language Select]\nLanguage=0\n" + text);
    }

    std::unique_ptr<CTrellanDlg> openWindow(int kind, const std::string& printer)
    {
        writeIni("[Printer Set]\nPort Select=" + std::to_string(kind) + "\n[Printer Address]\nIP=" + printer + "\n");
        auto window = std::make_unique<CTrellanDlg>();
        window->show();
        settle(*window);
        m_messages.clear();
        return window;
    }

    static QLineEdit* field(CTrellanDlg& w, const char* name)
    {
        auto* found = w.findChild<QLineEdit*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no field %s", name);
        return found;
    }

    static void click(CTrellanDlg& w, const char* name)
    {
        w.findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }

    static void settle(CTrellanDlg& w)
    {
        w.runner()->waitIdle();
        QCoreApplication::processEvents();
    }

    static QString status(CTrellanDlg& w) { return field(w, "status")->text(); }

private slots:
    void initTestCase()
    {
        quorlin::ui::SetInfoBoxObserver([this](const QString& text) {
            m_messages << text;
            if (m_atBox)
                m_atBox();
        });
    }

    void init()
    {
        m_dir = std::make_unique<quorlin::test::TempDir>();
        m_config = std::make_unique<quorlin::test::ScopedEnv>("QUORLIN_CONFIG_DIR", m_dir->path().string());
        quorlin::Console().monitorFollowsPrinter = true;
        m_messages.clear();
        m_atBox = nullptr;
    }

    void cleanup()
    {
        m_config.reset();
        m_dir.reset();
    }

    // A printer on another port kind gets the blocks through the link; no adapter is touched and
    // no message box shown.
    void portKindsSendThroughTheLink_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("set address") << "setNewIp" << QByteArray::fromHex("1f1b1f910049500a010203");
        QTest::newRow("set ID") << "setNewId" << QByteArray::fromHex("1f1b1f9100494400770506070800");
        QTest::newRow("DHCP on") << "dhcpOpen" << QByteArray::fromHex("1f1b1f910049fa015ac0a87b64ffffff00c0a87b01");
        QTest::newRow("DHCP off") << "dhcpClose" << QByteArray::fromHex("1f1b1f910049fa005ac0a87b64ffffff00c0a87b01");
    }

    void portKindsSendThroughTheLink()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, bytes);
        PtyPrinter printer;
        const fs::path entry = m_dir->path() / "sys/class/usbmisc/lp0";
        fs::create_directories(entry / "device");
        quorlin::test::WriteFile(entry / "device/bInterfaceClass", "07\n");
        quorlin::test::WriteFile(entry / "uevent", "MAJOR=180\nMINOR=0\nDEVNAME=usb/lp0\n");
        fs::create_directories(m_dir->path() / "dev/usb");
        fs::create_symlink(printer.path(), m_dir->path() / "dev/usb/lp0");
        quorlin::test::ScopedEnv sys("QUORLIN_SYSFS_ROOT", (m_dir->path() / "sys").string());
        quorlin::test::ScopedEnv dev("QUORLIN_DEV_ROOT", (m_dir->path() / "dev").string());

        const QStringList before = Addresses();
        auto w = openWindow(2, "127.61.1.254");
        field(*w, "newIp")->setText(QStringLiteral("10.1.2.3"));
        field(*w, "newId")->setText(QStringLiteral("5.6.7.8"));
        click(*w, button.toLatin1().constData());
        QCOMPARE(printer.read(bytes.size()), bytes);
        settle(*w);
        QVERIFY(status(*w).startsWith(QStringLiteral("USB：send data successfully!")));
        QCOMPARE(field(*w, "printerIp")->text(), QStringLiteral("127.61.1.254"));
        QCOMPARE(Addresses(), before);
        QVERIFY(m_messages.isEmpty());
    }

    void setIdOverTheNetworkGoesToPort4000()
    {
        quorlin::test::TempDir out;
        quorlin::vprinter::Options o;
        o.address = "127.61.1.1";
        o.rawPort = -1;
        o.configPort = 4000;
        o.outDir = out.path();
        quorlin::vprinter::VirtualPrinter printer(o);
        std::string error;
        QVERIFY2(printer.Start(error), error.c_str());

        auto w = openWindow(3, "127.61.1.1");
        click(*w, "setNewId"); // an empty field is 0.0.0.0, sent as it is
        settle(*w);
        QCOMPARE(status(*w), QStringLiteral("Network send data successfully"));
        field(*w, "newId")->setText(QStringLiteral("1.2.3.4"));
        click(*w, "setNewId");
        settle(*w);
        QTRY_COMPARE(printer.State()["stored"]["network"]["id"], "1.2.3.4");
        QCOMPARE(QByteArray::fromStdString(quorlin::test::ReadFile(out / "raw-config.bin")),
                 QByteArray::fromHex("1f1b1f330000000000"
                                     "1f1b1f330102030400"));
        QVERIFY(m_messages.isEmpty());

        QCOMPARE(QString::fromStdString(printer.Control("fault refuse on")), QStringLiteral("ok"));
        click(*w, "setNewId");
        settle(*w);
        QVERIFY2(status(*w).startsWith(QStringLiteral("Network connection failed!")), qPrintable(status(*w)));
    }

    // The connection test leaves its connection open for the next send, and reports in a box
    // that names the printer and, on a failure, the system's reason. The box stands over a window
    // whose busy bar and pointer have stopped.
    void connectTestKeepsItsConnection()
    {
        TcpPrinter printer("127.61.1.2");
        auto w = openWindow(3, "127.61.1.2");
        quorlin::Console().setMonitorAddress("");
        QStringList atBox;
        m_atBox = [&] {
            const bool busy = w->findChild<QWidget*>(QStringLiteral("jobProgress"))->isVisibleTo(w.get());
            atBox << QStringLiteral("bar %1, pointer %2").arg(busy ? "running" : "stopped").arg(w->cursor().shape());
        };
        const QString stopped = QStringLiteral("bar stopped, pointer %1").arg(Qt::ArrowCursor);
        click(*w, "connectTest");
        settle(*w);
        QCOMPARE(m_messages, QStringList{"Connection successful (127.61.1.2:9100)"});
        QCOMPARE(status(*w), QStringLiteral("Connection successful (127.61.1.2:9100)"));
        QCOMPARE(atBox, QStringList{stopped});
        QCOMPARE(quorlin::Console().monitorAddress(), std::string("127.61.1.2"));
        w->findChild<QWidget*>(QStringLiteral("composer"))->setProperty("plainText", QStringLiteral("A"));
        click(*w, "send");
        QCOMPARE(printer.read(1), QByteArray("A"));
        settle(*w);

        field(*w, "printerIp")->setText(QStringLiteral("127.61.1.3")); // nobody listens
        click(*w, "connectTest");
        settle(*w);
        const QString fails = QStringLiteral("Connection fails (127.61.1.3:9100: Connection refused)");
        QCOMPARE(m_messages, (QStringList{"Connection successful (127.61.1.2:9100)", fails}));
        QCOMPARE(status(*w), fails);
        QCOMPARE(atBox, QStringList(2, stopped));
        m_atBox = nullptr;

        // A send to nobody: the design's text, then the target and the reason.
        click(*w, "send");
        settle(*w);
        QVERIFY2(status(*w).endsWith(QStringLiteral("you can try to increase timeout (127.61.1.3:9100: "
                                                    "Connection refused)")),
                 qPrintable(status(*w)));
    }

    // A field above 255 is refused with a message naming it: no job starts, nothing is sent,
    // and the printer address kept in Printer.ini stays the one last taken.
    void anAddressFieldAbove255IsRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("label");
        QTest::newRow("printer, connection test") << "printerIp"
                                                  << "127.61.1.300"
                                                  << "connectTest"
                                                  << "Printer IP";
        QTest::newRow("printer, send") << "printerIp"
                                       << "127.61.256.2"
                                       << "send"
                                       << "Printer IP";
        QTest::newRow("new address") << "newIp"
                                     << "10.1.2.300"
                                     << "setNewIp"
                                     << "New IP";
        QTest::newRow("new ID") << "newId"
                                << "999.6.7.8"
                                << "setNewId"
                                << "New ID";
    }

    void anAddressFieldAbove255IsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, label);
        TcpPrinter printer("127.61.1.2");
        {
            auto w = openWindow(3, "127.61.1.2");
            w->findChild<QWidget*>(QStringLiteral("composer"))->setProperty("plainText", QStringLiteral("A"));
            QSignalSpy started(w->runner(), &quorlin::ui::LinkRunner::jobStarted);
            this->field(*w, field.toLatin1().constData())->setText(text);
            click(*w, button.toLatin1().constData());
            settle(*w);
            QCOMPARE(m_messages, QStringList{label + QStringLiteral(": ") + text +
                                             QStringLiteral(" is no address; each of its four fields is 0 to 255.")});
            QCOMPARE(started.count(), 0);
            w->close();
        }
        QCOMPARE(quorlin::ReadSettingText("Printer Address", "IP", ""), std::string("127.61.1.2"));
    }

    void refreshShowsTheComputerAddress()
    {
        auto w = openWindow(3, "127.61.1.254");
        field(*w, "localIp")->clear();
        click(*w, "refresh");
        const auto address = quorlin::netadmin::ComputerAddress();
        QCOMPARE(field(*w, "localIp")->text(),
                 address ? QString::fromStdString(quorlin::FormatIpv4(*address)) : QString());
    }

    // The ping, the monitors and the search open windows of their own; the ping and the monitors
    // end with the main window.
    void windowsOfTheirOwn()
    {
        auto w = openWindow(3, "127.0.0.1");
        click(*w, "ping");
        click(*w, "netMonitor");
        click(*w, "netMonitor");
        QCOMPARE(TopLevels<CNetMonitor>().size(), 2);
        QVERIFY(TopLevels<CNetMonitor>().first()->parent() == nullptr);
        QCOMPARE(TopLevels<PingWindow>().size(), 1);
        PingWindow* ping = TopLevels<PingWindow>().first();
        QTRY_VERIFY_WITH_TIMEOUT(ping->output().contains(QStringLiteral("from 127.0.0.1")), 10000);
        QVERIFY(ping->windowTitle().contains(QStringLiteral("127.0.0.1")));

        bool opened = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<CDlgAutoIp*>(QApplication::activeModalWidget());
            opened = dialog != nullptr;
            if (dialog)
                dialog->reject();
        });
        click(*w, "autoSetIp");
        QVERIFY(opened);

        w->close();
        QCOMPARE(TopLevels<CNetMonitor>().size(), 0);
        QCOMPARE(TopLevels<PingWindow>().size(), 0);
    }

    // Computer 10.18.1.1 and printer 10.18.1.20 on one segment of the test's own: no temporary
    // address, the 8-byte block to port 4000, and the printer field takes the new address.
    void setAddressOverTheNetwork()
    {
        if (!quorlin::test::NamespaceUnavailable().empty())
            QSKIP("network namespaces need root and iproute2");
        quorlin::test::NetNamespace computer;
        quorlin::netadmin::test::PrinterHost host;
        quorlin::test::ConnectVeth(computer, "eth0", "10.18.1.1/24", host.ns, "eth0", "10.18.1.20/24");
        host.Start("10.18.1.20");
        // The window, its link worker and every socket it makes live on the computer's host.
        const auto inside = computer.Enter();
        const QStringList before = Addresses();

        auto w = openWindow(3, "10.18.1.20");
        field(*w, "newIp")->setText(QStringLiteral("10.18.1.77"));
        click(*w, "setNewIp");
        settle(*w);
        QCOMPARE(m_messages, QStringList{"Printer address set success!"});
        QCOMPARE(field(*w, "localIp")->text(), QStringLiteral("10.18.1.1"));
        QCOMPARE(field(*w, "printerIp")->text(), QStringLiteral("10.18.1.77"));
        QTRY_COMPARE(quorlin::Link().Config().printerAddress, 0x0A12014Du); // applied by the link worker
        QTRY_COMPARE(host.Network()["ip"], "10.18.1.77");
        QCOMPARE(Addresses(), before);

        // A printer that refuses: one message, nothing sent, the field unchanged.
        QCOMPARE(QString::fromStdString(host.printer->Control("fault refuse on")), QStringLiteral("ok"));
        field(*w, "printerIp")->setText(QStringLiteral("10.18.1.20"));
        field(*w, "newIp")->setText(QStringLiteral("10.18.1.78"));
        m_messages.clear();
        click(*w, "setNewIp");
        settle(*w);
        QCOMPARE(m_messages, QStringList{"Connection fails! (10.18.1.20:4000: Connection refused)"});
        QCOMPARE(field(*w, "printerIp")->text(), QStringLiteral("10.18.1.20"));
        QCOMPARE(host.Network()["ip"], "10.18.1.77");
        w.reset();
    }
};

QTEST_MAIN(TestNetworkGroup)
#include "tst_NetworkGroup.moc"
