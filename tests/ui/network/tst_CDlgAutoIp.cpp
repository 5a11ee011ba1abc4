// The network search dialog between hosts in network namespaces of the test's own: the dialog on
// one Ethernet segment with three virtual printers. Nothing reaches the machine's own network;
// without the privilege for namespaces the search tests skip.
#include "PrinterEnds.h"
#include "PrinterHost.h"
#include "Screenshot.h"

#include "console/ConsoleState.h"
#include "console/Translate.h"
#include "link/PrinterLink.h"
#include "netadmin/AutoIpPacket.h"
#include "netadmin/BroadcastSocket.h"
#include "support/TempDir.h"
#include "ui/network/CDlgAutoIp.h"
#include "ui/common/InfoBox.h"
#include "ui/common/IpAddressEdit.h"
#include "ui/common/LinkRunner.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <optional>

using quorlin::netadmin::test::PrinterHost;
using quorlin::netadmin::test::PrinterLan;
using quorlin::test::NetNamespace;

namespace {

std::array<std::uint8_t, 6> Mac(std::uint8_t last)
{
    return {0x02, 0x51, 0x00, 0x00, 0x00, last};
}

} // namespace

class TestCDlgAutoIp : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<quorlin::test::TempDir> m_dir;
    std::unique_ptr<quorlin::test::ScopedEnv> m_config;
    QStringList m_messages;
    QStringList m_status;

    // The tool's host on one segment with three printers: 02-51-00-00-00-30 at .11, -0B at .12
    // reporting port 9101, and -A0 in another subnet on the same wire.
    std::unique_ptr<PrinterLan> m_lan;
    std::optional<NetNamespace> m_alone;

    bool buildLan()
    {
        if (!quorlin::test::NamespaceUnavailable().empty())
            return false;
        m_lan = std::make_unique<PrinterLan>("10.17.1.1/24");
        m_lan->AddPrinter("10.17.1.11/24", Mac(0x30));
        m_lan->AddPrinter("10.17.1.12/24", Mac(0x0b), 9101);
        m_lan->AddPrinter("192.168.123.100/24", Mac(0xa0));
        return true;
    }

    const NetNamespace& tool() const { return m_alone ? *m_alone : m_lan->tool(); }

    template <typename T> static T* child(QWidget& w, const char* name)
    {
        T* found = w.findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // The list's column `column` from the top: 0 the MACs, 1 the addresses.
    static QStringList texts(const QTreeWidget* list, int column = 0)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out;
    }

    // Clicks `name` from the tool's host, so that the sockets the click makes belong to it.
    void clickOnTool(QWidget& dialog, const char* name)
    {
        const auto inside = tool().Enter();
        child<QPushButton>(dialog, name)->click();
    }

    static void doubleClick(QTreeWidget* list, int row)
    {
        const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    static int saveCount(PrinterHost& host)
    {
        int n = 0;
        for (const auto& e : host.printer->Events())
            n += e.value("cmd", "") == "address set";
        return n;
    }

private slots:
    void initTestCase()
    {
        quorlin::ui::SetInfoBoxObserver([this](const QString& text) { m_messages << text; });
        quorlin::SetStatusSink([this](const std::string& line) {
            const QString text = QString::fromStdString(line);
            QMetaObject::invokeMethod(
                this, [this, text] { m_status << text; }, Qt::QueuedConnection);
        });
    }

    void init()
    {
        m_dir = std::make_unique<quorlin::test::TempDir>();
        m_config = std::make_unique<quorlin::test::ScopedEnv>("QUORLIN_CONFIG_DIR", m_dir->path().string());
        quorlin::test::WriteFile(m_dir->path() / "Printer.ini", "[Printer Address]\nIP=127.73.0.254\n");
        m_messages.clear();
        m_status.clear();
    }

    void cleanup()
    {
        m_lan.reset();
        m_alone.reset();
        m_config.reset();
        m_dir.reset();
    }

    void searchListsThePrintersInMacOrderAndDoubleClickShowsOne()
    {
        if (!buildLan())
            QSKIP("network namespaces need root and iproute2");
        CDlgAutoIp dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Auto Set IP"));
        auto* list = child<QTreeWidget>(dialog, "printers");
        clickOnTool(dialog, "search");
        QTRY_COMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(texts(list), (QStringList{"02-51-00-00-00-0B", "02-51-00-00-00-30", "02-51-00-00-00-A0"}));
        // Each printer's address beside its MAC; the MAC keeps the order.
        QCOMPARE(texts(list, 1), (QStringList{"10.17.1.12", "10.17.1.11", "192.168.123.100"}));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("IP Address"));
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        // Selecting alone fills nothing.
        QCOMPARE(child<QLineEdit>(dialog, "ipAddress")->text(), QString());

        doubleClick(list, 0);
        QCOMPARE(child<quorlin::ui::IpAddressEdit>(dialog, "ipAddress")->address(), QStringLiteral("10.17.1.12"));
        QCOMPARE(child<quorlin::ui::IpAddressEdit>(dialog, "subnetMask")->address(), QStringLiteral("255.255.255.0"));
        QCOMPARE(child<quorlin::ui::IpAddressEdit>(dialog, "gateway")->address(), QStringLiteral("192.168.123.1"));
        QCOMPARE(child<QLineEdit>(dialog, "port")->text(), QStringLiteral("9101"));
        QVERIFY(!child<QCheckBox>(dialog, "dhcp")->isChecked());
        QVERIFY(child<QLineEdit>(dialog, "ipAddress")->isEnabled());
        quorlin::test::Screenshot(dialog, QStringLiteral("search-dialog.png"));

        // A second search starts afresh and finds the same printers again.
        clickOnTool(dialog, "search");
        QTRY_COMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(texts(list).first(), QStringLiteral("02-51-00-00-00-0B"));
        QVERIFY(m_messages.isEmpty());

        dialog.close();
        // Closing ended the search: port 9000 is free again on the tool's host.
        const auto inside = tool().Enter();
        quorlin::netadmin::BroadcastSocket socket;
        QCOMPARE(socket.Bind(quorlin::netadmin::kSearchPort), 0);
    }

    void saveReaddressesOnlyTheChosenPrinter()
    {
        if (!buildLan())
            QSKIP("network namespaces need root and iproute2");
        CDlgAutoIp dialog;
        dialog.show();
        auto* list = child<QTreeWidget>(dialog, "printers");
        auto& printers = m_lan->printers;
        auto& chosen = *printers[1]; // -0B, port 9101
        const auto others = std::make_pair(printers[0]->Network(), printers[2]->Network());

        // Nothing listed, or nothing selected: Save asks for a printer and sends nothing.
        clickOnTool(dialog, "save");
        clickOnTool(dialog, "search");
        QTRY_COMPARE(list->topLevelItemCount(), 3);
        list->clearSelection();
        clickOnTool(dialog, "save");
        QTest::qWait(300);
        QCOMPARE(saveCount(chosen), 0);
        QCOMPARE(m_messages, QStringList(2, QStringLiteral("Please choose a printer from the list")));
        m_messages.clear();

        // Only the address changed: the reported mask and gateway go with it, and port 9100.
        doubleClick(list, 0);
        child<QLineEdit>(dialog, "ipAddress")->setText(QStringLiteral("10.17.1.99"));
        clickOnTool(dialog, "save");
        QTRY_COMPARE(chosen.Network()["ip"], "10.17.1.99");
        QCOMPARE(chosen.Network()["mask"], "255.255.255.0");
        QCOMPARE(chosen.Network()["port"], 9100);
        QCOMPARE(chosen.Network()["dhcp"], false);
        QTRY_VERIFY(m_status.contains(QStringLiteral("The new address settings were sent to the printer "
                                                     "02-51-00-00-00-0B.")));

        // DHCP disables the boxes; their contents still go out, with the flag.
        auto* dhcp = child<QCheckBox>(dialog, "dhcp");
        dhcp->click();
        QVERIFY(!child<QLineEdit>(dialog, "ipAddress")->isEnabled());
        QVERIFY(!child<QLineEdit>(dialog, "gateway")->isEnabled());
        child<QLineEdit>(dialog, "gateway")->setText(QStringLiteral("10.17.1.254"));
        clickOnTool(dialog, "save");
        QTRY_COMPARE(chosen.Network()["dhcp"], true);
        QCOMPARE(chosen.Network()["ip"], "10.17.1.99");
        QCOMPARE(chosen.Network()["gateway"], "10.17.1.254");
        dhcp->click();
        QVERIFY(child<QLineEdit>(dialog, "ipAddress")->isEnabled());

        QCOMPARE(std::make_pair(printers[0]->Network(), printers[2]->Network()), others);
        QVERIFY(m_messages.isEmpty());
    }

    // Right after a search the first printer is selected and the boxes are empty: with a static
    // address, Save refuses what would take the printer off the network, and a field above 255,
    // each with its message, and sends nothing. With DHCP the boxes do not matter.
    void saveRefusesAddressesThatTakeThePrinterOffTheNetwork()
    {
        if (!buildLan())
            QSKIP("network namespaces need root and iproute2");
        CDlgAutoIp dialog;
        dialog.show();
        auto* list = child<QTreeWidget>(dialog, "printers");
        clickOnTool(dialog, "search");
        QTRY_COMPARE(list->topLevelItemCount(), 3);
        auto& chosen = *m_lan->printers[1]; // -0B, the first in the list
        const QString noAddress = QStringLiteral(
            "The IP address 0.0.0.0 would take the printer off the network: enter its address, or use DHCP.");
        const auto noMask = [](const char* mask) {
            return QStringLiteral("The subnet mask %1 cannot be used: a mask is ones followed by zeros, such as "
                                  "255.255.255.0, and not 0.0.0.0.")
                .arg(QLatin1String(mask));
        };
        struct Case {
            const char* ip;
            const char* mask;
            const char* gateway;
            QString message;
        };
        const Case cases[] = {
            {"", "", "", noAddress}, // the boxes as the search leaves them
            {"0.0.0.0", "255.255.255.0", "10.17.1.1", noAddress},
            {"10.17.1.50", "", "10.17.1.1", noMask("0.0.0.0")},
            {"10.17.1.50", "255.0.255.0", "10.17.1.1", noMask("255.0.255.0")},
            {"10.17.1.50", "255.255.255.1", "10.17.1.1", noMask("255.255.255.1")},
            {"10.17.1.300", "255.255.255.0", "10.17.1.1",
             QStringLiteral("IP Address: 10.17.1.300 is no address; each of its four fields is 0 to 255.")},
            {"10.17.1.50", "255.255.256.0", "10.17.1.1",
             QStringLiteral("Subnet Mask: 255.255.256.0 is no address; each of its four fields is 0 to 255.")},
            {"10.17.1.50", "255.255.255.0", "10.17.1.999",
             QStringLiteral("GateWay: 10.17.1.999 is no address; each of its four fields is 0 to 255.")},
        };
        for (const Case& c : cases) {
            child<QLineEdit>(dialog, "ipAddress")->setText(QLatin1String(c.ip));
            child<QLineEdit>(dialog, "subnetMask")->setText(QLatin1String(c.mask));
            child<QLineEdit>(dialog, "gateway")->setText(QLatin1String(c.gateway));
            m_messages.clear();
            clickOnTool(dialog, "save");
            QCOMPARE(m_messages, QStringList{c.message});
        }
        QTest::qWait(300);
        QCOMPARE(saveCount(chosen), 0);
        QCOMPARE(chosen.Network()["ip"], "10.17.1.12");

        // A mask of ones followed by zeros goes out, as does DHCP with empty boxes.
        child<QLineEdit>(dialog, "subnetMask")->setText(QStringLiteral("255.255.254.0"));
        child<QLineEdit>(dialog, "gateway")->setText(QStringLiteral("10.17.1.1"));
        m_messages.clear();
        clickOnTool(dialog, "save");
        QTRY_COMPARE(chosen.Network()["mask"], "255.255.254.0");
        for (const char* box : {"ipAddress", "subnetMask", "gateway"})
            child<QLineEdit>(dialog, box)->clear();
        child<QCheckBox>(dialog, "dhcp")->click();
        clickOnTool(dialog, "save");
        QTRY_COMPARE(chosen.Network()["dhcp"], true);
        QVERIFY(m_messages.isEmpty());
    }

    // Without a network card the search cannot work: a message box and the status line say so.
    void aSearchWithoutInterfacesSaysSo()
    {
        if (!quorlin::test::NamespaceUnavailable().empty())
            QSKIP("network namespaces need root and iproute2");
        m_alone.emplace();
        CDlgAutoIp dialog;
        dialog.show();
        clickOnTool(dialog, "search");
        const QString text = QStringLiteral("No network interface is up to search on.");
        QTRY_COMPARE(m_messages, QStringList{text});
        QTRY_VERIFY(m_status.contains(text));
        QCOMPARE(child<QTreeWidget>(dialog, "printers")->topLevelItemCount(), 0);
    }

    // The hidden test print sends its line to port 9100 of the address in the IP box.
    void hiddenTestPrintSendsItsLine()
    {
        quorlin::ui::LinkRunner runner;
        quorlin::test::TcpPrinter printer("127.73.0.1");
        CDlgAutoIp dialog;
        dialog.show();
        auto* testPrint = child<QPushButton>(dialog, "testPrint");
        QVERIFY(testPrint->isHidden());
        child<QLineEdit>(dialog, "ipAddress")->setText(QStringLiteral("127.73.0.1"));
        testPrint->click();
        QCOMPARE(printer.read(24), QByteArray("Welcome use Auto Set IP\n"));
        runner.waitIdle();
        QCOMPARE(QString::fromStdString(quorlin::StatusText()), QStringLiteral("Network send data successfully"));

        child<QLineEdit>(dialog, "ipAddress")->setText(QStringLiteral("127.73.0.2")); // nobody listens
        testPrint->click();
        runner.waitIdle();
        QCOMPARE(QString::fromStdString(quorlin::StatusText()), QStringLiteral("Network connection failed!"));
    }
};

QTEST_MAIN(TestCDlgAutoIp)
#include "tst_CDlgAutoIp.moc"
