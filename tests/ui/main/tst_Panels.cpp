// The main window's panels on their own: what each shows, what it reports, what it refuses.
#include "WindowDriver.h"
#include "console/ConsoleState.h"
#include "link/PrinterLink.h"
#include "ui/main/CDropEdit.h"
#include "ui/main/ComposerPanel.h"
#include "ui/common/InfoBox.h"
#include "ui/main/NetworkGroupPanel.h"
#include "ui/main/PortSelectionPanel.h"
#include "ui/main/QuickCommandsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

using quorlin::test::Child;

class TestPortSelectionPanel : public QObject {
    Q_OBJECT

private slots:
    void kindEnablesItsRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("lpt");
        QTest::addColumn<bool>("com");
        QTest::newRow("none") << -1 << false << false;
        QTest::newRow("LPT") << 0 << true << false;
        QTest::newRow("COM") << 1 << false << true;
        QTest::newRow("USB") << 2 << false << false;
        QTest::newRow("NET") << 3 << false << false;
    }

    void kindEnablesItsRows()
    {
        QFETCH(int, kind);
        QFETCH(bool, lpt);
        QFETCH(bool, com);
        PortSelectionPanel panel;
        panel.setPortKind(kind);
        panel.enableForKind();
        QCOMPARE(panel.portKind(), kind);
        QCOMPARE(Child<QComboBox>(panel, "lpt")->isEnabled(), lpt);
        for (const char* name : {"com", "baud", "flow"})
            QCOMPARE(Child<QComboBox>(panel, name)->isEnabled(), com);
    }

    // A chosen entry and a confirmed typed name are each reported once; the speed as its value.
    void choicesAreReportedOnce()
    {
        PortSelectionPanel panel;
        panel.setComName(QStringLiteral("COM1"));
        QSignalSpy serial(&panel, &PortSelectionPanel::serialChosen);
        QSignalSpy baud(&panel, &PortSelectionPanel::baudChosen);
        auto* com = Child<QComboBox>(panel, "com");
        com->lineEdit()->setText(QStringLiteral("/dev/ttyUSB7"));
        emit com->lineEdit()->returnPressed();
        emit com->lineEdit()->returnPressed(); // the same name again is no new choice
        com->setCurrentIndex(2);
        emit com->activated(2);
        QCOMPARE(serial.count(), 2);
        QCOMPARE(serial.at(0).at(0).toString(), QStringLiteral("/dev/ttyUSB7"));
        QCOMPARE(serial.at(1).at(0).toString(), QStringLiteral("COM3"));
        auto* speeds = Child<QComboBox>(panel, "baud");
        emit speeds->activated(8);
        QCOMPARE(baud.at(0).at(0).toInt(), 128000);
    }

    // Names outside the lists are shown as stored rather than dropped.
    void storedNamesOutsideTheListsStay()
    {
        PortSelectionPanel panel;
        panel.setLptName(QStringLiteral("/dev/usb/lp3"));
        panel.setComName(QStringLiteral("COM999"));
        QCOMPARE(panel.lptName(), QStringLiteral("/dev/usb/lp3"));
        QCOMPARE(panel.comName(), QStringLiteral("COM999"));
        panel.setBaud(4321);
        QCOMPARE(Child<QComboBox>(panel, "baud")->currentIndex(), -1);
    }
};

class TestNetworkGroupPanel : public QObject {
    Q_OBJECT

private slots:
    void addressesAreCompleteAndEditsReported()
    {
        NetworkGroupPanel panel;
        panel.setPrinterIp(QStringLiteral("10.0.1"));
        QCOMPARE(panel.printerIp(), QStringLiteral("10.0.1.0"));
        QSignalSpy edited(&panel, &NetworkGroupPanel::printerAddressEdited);
        auto* field = Child<QLineEdit>(panel, "printerIp");
        field->setText(QStringLiteral("192.168.7.9"));
        emit field->editingFinished();
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.at(0).at(0).toString(), QStringLiteral("192.168.7.9"));
        for (const char* name : {"refresh", "ping", "connectTest", "autoSetIp", "setNewIp", "dhcpOpen", "setNewId",
                                 "dhcpClose", "netMonitor"})
            QVERIFY2(panel.button(name), name);
    }
};

class TestComposerPanel : public QObject {
    Q_OBJECT

    QStringList m_messages;

private slots:
    void initTestCase()
    {
        quorlin::ui::SetInfoBoxObserver([this](const QString& text) { m_messages << text; });
    }
    void init() { m_messages.clear(); }

    void valuesAreTakenOrRefused_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("message");
        QTest::newRow("good") << "3"
                              << "500"
                              << "";
        QTest::newRow("count not whole") << "2x"
                                         << "500"
                                         << "Please enter an integer.";
        QTest::newRow("period not whole") << "1"
                                          << "1.5"
                                          << "Please enter an integer.";
        QTest::newRow("period too long") << "1"
                                         << "70000"
                                         << "Please enter an integer between 1 and 65535.";
        QTest::newRow("period zero") << "1"
                                     << "0"
                                     << "Please enter an integer between 1 and 65535.";
    }

    void valuesAreTakenOrRefused()
    {
        QFETCH(QString, count);
        QFETCH(QString, period);
        QFETCH(QString, message);
        ComposerPanel panel;
        Child<QLineEdit>(panel, "count")->setText(count);
        Child<QLineEdit>(panel, "period")->setText(period);
        const auto values = panel.takeValues();
        QCOMPARE(values.has_value(), message.isEmpty());
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    void blocksFollowTheComposerRules()
    {
        ComposerPanel panel;
        ComposerPanel::Values v;
        v.text = QString::fromUtf8("中\r\nA");
        QCOMPARE(*panel.sendBlock(v, 936), std::string("\xD6\xD0\r\nA"));
        QCOMPARE(*panel.autoBlock(v, 936), std::string("\xD6\xD0\r\nA\0", 6));
        v.hex = true;
        v.text = QStringLiteral("1B 4");
        QCOMPARE(*panel.sendBlock(v, 936), std::string("\x1B\x04"));
        v.text = QStringLiteral("1B,40");
        QVERIFY(!panel.sendBlock(v, 936));
        v.cutPaper = true;
        QCOMPARE(*panel.autoBlock(v, 936), std::string("\x1D\x56\x01\x0A\x0A"));
        v = {};
        QVERIFY(!panel.sendBlock(v, 936));
        QCOMPARE(m_messages, (QStringList{QStringLiteral("Hexadecimal character input Error!"),
                                          QStringLiteral("The input data is empty!")}));
    }

    void pagesAndCountArrows()
    {
        ComposerPanel panel;
        auto* pages = Child<QTabBar>(panel, "pages");
        panel.setText(QStringLiteral("first"));
        pages->setCurrentIndex(2);
        QCOMPARE(panel.text(), QString());
        pages->setCurrentIndex(0);
        QCOMPARE(panel.text(), QStringLiteral("first"));
        auto* count = Child<QLineEdit>(panel, "count");
        Child<QToolButton>(panel, "countDown")->click();
        QCOMPARE(count->text(), QStringLiteral("1"));
        Child<QToolButton>(panel, "countUp")->click();
        QCOMPARE(count->text(), QStringLiteral("2"));
        QSignalSpy cleared(&panel, &ComposerPanel::cleared);
        Child<QPushButton>(panel, "clear")->click();
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(panel.text(), QString());
    }
};

class TestQuickCommandsPanel : public QObject {
    Q_OBJECT

private slots:
    void eachButtonSaysWhatWasClicked()
    {
        QuickCommandsPanel panel;
        const std::pair<const char*, void (QuickCommandsPanel::*)()> buttons[] = {
            {"send", &QuickCommandsPanel::sendClicked},
            {"cut", &QuickCommandsPanel::cutClicked},
            {"drawer", &QuickCommandsPanel::drawerClicked},
            {"traditional", &QuickCommandsPanel::traditionalClicked},
            {"selfTest", &QuickCommandsPanel::selfTestClicked},
            {"factoryReset", &QuickCommandsPanel::factoryResetClicked},
            {"driverPrint", &QuickCommandsPanel::driverPrintClicked},
            {"advanced", &QuickCommandsPanel::advancedClicked},
        };
        for (const auto& [name, signal] : buttons) {
            QSignalSpy spy(&panel, signal);
            panel.button(name)->click();
            QVERIFY2(spy.count() == 1, name);
        }
        panel.retranslate();
        QCOMPARE(panel.button("drawer")->text(), QStringLiteral("Open cash drawer"));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    TestPortSelectionPanel ports;
    TestNetworkGroupPanel network;
    TestComposerPanel composer;
    TestQuickCommandsPanel quick;
    for (QObject* test : std::initializer_list<QObject*>{&ports, &network, &composer, &quick})
        failures += QTest::qExec(test, argc, argv);
    return failures;
}

#include "tst_Panels.moc"
