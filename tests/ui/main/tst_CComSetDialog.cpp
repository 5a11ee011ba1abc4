#include "ui/main/CComSetDialog.h"

#include "ui/common/InfoBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

// The port settings dialog: what it shows, what Lock and "默认" do, and what OK and Cancel keep.
class TestCComSetDialog : public QObject {
    Q_OBJECT

private:
    static CComSetDialog::Values current()
    {
        CComSetDialog::Values v;
        v.dataBits = 7;
        v.parity = 2;
        v.stopBits = 2;
        v.timeoutSeconds = 5;
        v.monitorAddress = QStringLiteral("10.0.0.9");
        v.monitorFollowsPrinter = false;
        return v;
    }

    static QList<QComboBox*> lists(CComSetDialog& d) { return d.findChildren<QComboBox*>(); }
    static QCheckBox* box(CComSetDialog& d, const QString& text)
    {
        for (auto* b : d.findChildren<QCheckBox*>())
            if (b->text() == text)
                return b;
        qFatal("no check box %s", qPrintable(text));
    }

private slots:
    void showsTheValuesLockedAndMapsThemOnOk()
    {
        CComSetDialog dialog(current(), QStringLiteral("192.168.1.50"));
        const auto combos = lists(dialog); // data bits, parity, stop bits, timeout
        QCOMPARE(combos.size(), 4);
        QCOMPARE(combos[0]->currentText(), QStringLiteral("7"));
        QCOMPARE(combos[1]->currentText(), QStringLiteral("EVEN"));
        QCOMPARE(combos[2]->currentText(), QStringLiteral("2"));
        QCOMPARE(combos[3]->currentText(), QStringLiteral("5s"));
        QVERIFY(box(dialog, "Lock")->isChecked());
        for (int i = 0; i < 3; ++i)
            QVERIFY(!combos[i]->isEnabled());
        QVERIFY(dialog.findChild<QLineEdit*>()->isEnabled());

        box(dialog, "Lock")->setChecked(false);
        QVERIFY(combos[0]->isEnabled());
        combos[0]->setCurrentIndex(0);
        combos[2]->setCurrentIndex(1);
        combos[3]->setCurrentIndex(29);
        dialog.findChild<QLineEdit*>()->setText(QStringLiteral("10.1.2"));
        dialog.accept();
        const auto v = dialog.values();
        QCOMPARE(v.dataBits, 4);
        QCOMPARE(v.parity, 2);
        QCOMPARE(v.stopBits, 1);
        QCOMPARE(v.timeoutSeconds, 30);
        QCOMPARE(v.monitorAddress, QStringLiteral("10.1.2.0"));
    }

    // A monitor address with a field above 255 keeps the dialog open and nothing is kept.
    void aMonitorAddressAbove255IsRefused()
    {
        QStringList messages;
        quorlin::ui::SetInfoBoxObserver([&](const QString& text) { messages << text; });
        CComSetDialog dialog(current(), QStringLiteral("192.168.1.50"));
        dialog.show();
        lists(dialog)[3]->setCurrentIndex(0);
        dialog.findChild<QLineEdit*>()->setText(QStringLiteral("10.0.0.300"));
        dialog.accept();
        quorlin::ui::SetInfoBoxObserver(nullptr);
        QCOMPARE(messages, QStringList{"MonitorIP: 10.0.0.300 is no address; each of its four fields is 0 to 255."});
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.values().monitorAddress, QStringLiteral("10.0.0.9"));
        QCOMPARE(dialog.values().timeoutSeconds, 5);
    }

    void defaultBoxFollowsThePrinterAndIsStoredAtOnce()
    {
        CComSetDialog dialog(current(), QStringLiteral("192.168.1.50"));
        QSignalSpy stored(&dialog, &CComSetDialog::followPrinterChanged);
        box(dialog, "Default IP:")->setChecked(true);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().first().toBool(), true);
        auto* ip = dialog.findChild<QLineEdit*>();
        QCOMPARE(ip->text(), QStringLiteral("192.168.1.50"));
        QVERIFY(!ip->isEnabled());
        dialog.reject();
        QCOMPARE(dialog.values().monitorAddress, QStringLiteral("10.0.0.9")); // Cancel keeps the rest
    }
};

QTEST_MAIN(TestCComSetDialog)
#include "tst_CComSetDialog.moc"
