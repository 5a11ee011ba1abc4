#include "LanguageLibrary.h"
#include "PrinterEnds.h"
#include "WindowDriver.h"

#include "console/ConsoleState.h"
#include "console/QuickCommands.h"
#include "console/Settings.h"
#include "console/Translate.h"
#include "link/PrinterLink.h"
#include "support/TempDir.h"
#include "ui/main/CComSetDialog.h"
#include "ui/main/CDropEdit.h"
#include "ui/main/CTrellanDlg.h"
#include "ui/common/InfoBox.h"
#include "ui/common/LinkRunner.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <memory>

using namespace std::chrono_literals;
using quorlin::test::PtyPrinter;
using quorlin::test::TcpPrinter;

// Drives the real main window; bytes are checked where they arrive: a TCP printer on loopback or
// a pseudo-terminal as the serial port.
class TestCTrellanDlg : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<quorlin::test::TempDir> m_dir;
    std::unique_ptr<quorlin::test::ScopedEnv> m_config;
    QStringList m_messages; // what InfoBox and ConfirmBox would have shown
    bool m_confirm = true;  // the answer to ConfirmBox

    // Tests read the English texts unless they choose a language.
    void writeIni(const std::string& text)
    {
        quorlin::test::WriteFile(m_dir->path() / "Printer.ini", "[Language Select]\nLanguage=0\n" + text);
    }

    std::unique_ptr<CTrellanDlg> openWindow()
    {
        auto window = std::make_unique<CTrellanDlg>();
        window->show();
        m_messages.clear();
        return window;
    }

    std::unique_ptr<CTrellanDlg> openNetWindow(const char* address)
    {
        writeIni(std::string("[Printer Set]\nPort Select=3\n[Printer Address]\nIP=") + address + "\n");
        return openWindow();
    }

    template <typename T> static T* child(CTrellanDlg& w, const char* name) { return quorlin::test::Child<T>(w, name); }

    static void type(CTrellanDlg& w, const QString& text) { quorlin::test::Type(w, text); }

    static void click(CTrellanDlg& w, const char* name) { quorlin::test::Click(w, name); }

    static void settle(CTrellanDlg& w) { quorlin::test::Settle(w); }

    static QString status(CTrellanDlg& w) { return quorlin::test::StatusLine(w); }

private slots:
    void initTestCase()
    {
        QCOMPARE(quorlin::test::LoadLanguageLibrary(), 0);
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
        writeIni("");
        quorlin::Console().inputCodePage = 936;
    }

    void cleanup()
    {
        m_config.reset();
        m_dir.reset();
    }

    void sendRepeatsWithNumbering()
    {
        TcpPrinter printer("127.61.0.1");
        auto w = openNetWindow("127.61.0.1");
        type(*w, QStringLiteral("BLOCK"));
        child<QLineEdit>(*w, "count")->setText(QStringLiteral("3"));
        click(*w, "numbering");
        click(*w, "send");
        const QByteArray once("No.1\r\nBLOCKNo.2\r\nBLOCKNo.3\r\nBLOCK");
        QCOMPARE(printer.read(once.size()), once);
        settle(*w);        // a second Send while the first still runs would be refused
        click(*w, "send"); // numbering starts again at 1
        QCOMPARE(printer.read(once.size()), once);
        QTRY_VERIFY(status(*w).contains(QStringLiteral("total sended:%1").arg(2 * once.size())));
        QVERIFY(m_messages.isEmpty());
    }

    void sendTextThroughTheInputCodePage()
    {
        TcpPrinter printer("127.61.0.2");
        auto w = openNetWindow("127.61.0.2");
        type(*w, QString::fromUtf8("中\nA"));
        click(*w, "stamp");
        click(*w, "send");
        const QString date = child<QLabel>(*w, "date")->text();
        QByteArray expected("\xD6\xD0\r\nA");
        const std::u16string stamp = (QStringLiteral("\r\n") + date + QStringLiteral("\r\n")).toStdU16String();
        expected.append(reinterpret_cast<const char*>(stamp.data()), static_cast<int>(stamp.size() * 2));
        QCOMPARE(printer.read(expected.size()), expected);

        quorlin::Console().inputCodePage = 12345; // no converter on this system
        click(*w, "send");
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("12345")));
        QCOMPARE(printer.drain(), QByteArray());
    }

    void sendInputErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("hex with a comma") << "1B,40" << true << "1"
                                          << "Hexadecimal character input Error!";
        QTest::newRow("separators only") << " \n " << true << "1"
                                         << "Hexadecimal character input Error!";
        QTest::newRow("empty composer") << "" << false << "1"
                                        << "The input data is empty!";
        QTest::newRow("count not an integer") << "A" << false << "2x"
                                              << "Please enter an integer.";
    }

    void sendInputErrors()
    {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QFETCH(QString, count);
        QFETCH(QString, message);
        TcpPrinter printer("127.61.0.3");
        auto w = openNetWindow("127.61.0.3");
        type(*w, text);
        child<QCheckBox>(*w, "hex")->setChecked(hex);
        child<QLineEdit>(*w, "count")->setText(count);
        click(*w, "send");
        QCOMPARE(m_messages, QStringList{message});
        QCOMPARE(printer.drain(), QByteArray());
    }

    void sendHexBytes()
    {
        TcpPrinter printer("127.61.0.4");
        auto w = openNetWindow("127.61.0.4");
        type(*w, QStringLiteral("1B 40 0A"));
        child<QCheckBox>(*w, "hex")->setChecked(true);
        click(*w, "send");
        QCOMPARE(printer.read(3), QByteArray("\x1B\x40\x0A", 3));
    }

    void hexToggleConvertsBothWays()
    {
        auto w = openWindow();
        auto* composer = child<CDropEdit>(*w, "composer");
        auto* hex = child<QCheckBox>(*w, "hex");
        type(*w, QStringLiteral("AB\nC"));
        hex->click();
        QCOMPARE(composer->toPlainText(), QStringLiteral("41 42 0D 0A\n 43"));
        hex->click();
        QCOMPARE(composer->toPlainText(), QStringLiteral("AB\nC"));

        hex->setChecked(true);
        type(*w, QStringLiteral("4G"));
        hex->click();
        QCOMPARE(m_messages, QStringList{"Hexadecimal character input Error!"});
        QCOMPARE(composer->toPlainText(), QStringLiteral("4G"));
        QVERIFY(!hex->isChecked());
    }

    void pagesKeepTheirOwnText()
    {
        auto w = openWindow();
        auto* composer = child<CDropEdit>(*w, "composer");
        auto* pages = child<QTabBar>(*w, "pages");
        type(*w, QStringLiteral("first"));
        pages->setCurrentIndex(1);
        QCOMPARE(composer->toPlainText(), QString());
        type(*w, QStringLiteral("41"));
        child<QCheckBox>(*w, "hex")->setChecked(true);
        pages->setCurrentIndex(0);
        QCOMPARE(composer->toPlainText(), QStringLiteral("first"));
        QVERIFY(!child<QCheckBox>(*w, "hex")->isChecked());
        pages->setCurrentIndex(1);
        QCOMPARE(composer->toPlainText(), QStringLiteral("41"));
        QVERIFY(child<QCheckBox>(*w, "hex")->isChecked());
    }

    void automaticSendingRepeatsUntilThePrinterGoes()
    {
        TcpPrinter printer("127.61.0.5");
        auto w = openNetWindow("127.61.0.5");
        type(*w, QStringLiteral("ABC"));
        child<QLineEdit>(*w, "period")->setText(QStringLiteral("20"));
        click(*w, "autoSend");
        QVERIFY(!child<QPushButton>(*w, "send")->isEnabled());
        QCOMPARE(printer.read(12), QByteArray("ABC\0ABC\0ABC\0", 12));
        printer.unplug();
        auto* status = child<QLineEdit>(*w, "status");
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("Automatic sending thread was exit!   ")),
                                 10000);
        QVERIFY(status->text().size() > 40); // the failed send's report follows
        QVERIFY(!child<QPushButton>(*w, "send")->isEnabled());
        click(*w, "autoSend");
        QVERIFY(child<QPushButton>(*w, "send")->isEnabled());
    }

    void automaticCutAndStop()
    {
        TcpPrinter printer("127.61.0.6");
        auto w = openNetWindow("127.61.0.6");
        type(*w, QStringLiteral("ignored"));
        child<QLineEdit>(*w, "period")->setText(QStringLiteral("10"));
        click(*w, "cutPaper");
        click(*w, "autoSend");
        QCOMPARE(printer.read(10), QByteArray("\x1D\x56\x01\x0A\x0A\x1D\x56\x01\x0A\x0A", 10));
        click(*w, "autoSend");
        auto* status = child<QLineEdit>(*w, "status");
        QTRY_VERIFY(status->text().startsWith(QStringLiteral("Automatic sending thread was exit!")));
        printer.drain();
        QCOMPARE(printer.drain(100ms), QByteArray());
    }

    void automaticSendingRefusesBadInput()
    {
        auto w = openWindow();
        child<QLineEdit>(*w, "period")->setText(QStringLiteral("70000"));
        type(*w, QStringLiteral("AG"));
        click(*w, "autoSend");
        QCOMPARE(m_messages, QStringList{"Please enter an integer between 1 and 65535."});
        child<QLineEdit>(*w, "period")->setText(QStringLiteral("500"));
        click(*w, "autoSend"); // cleared
        child<QCheckBox>(*w, "hex")->setChecked(true);
        click(*w, "autoSend");
        QCOMPARE(m_messages.last(), QString::fromUtf8("Hexadecimal character input Error！"));
        QVERIFY(!child<QPushButton>(*w, "send")->isEnabled());
    }

    void quickCommands_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("serial");
        const QByteArray cut("\x1D\x56\x42\x00\x0A\x0A\x00", 7);
        const QByteArray drawer("\x1B\x70\x00\x1E\xFF\x00", 6);
        QTest::newRow("drawer COM") << "drawer" << drawer << true;
        QTest::newRow("drawer NET") << "drawer" << drawer << false;
        QTest::newRow("cut") << "cut" << cut << true;
        QTest::newRow("self test") << "selfTest" << QByteArray("\x1F\x1B\x1F\x67\x00", 5) << true;
        QTest::newRow("factory reset") << "factoryReset" << QByteArray("\x1F\x1B\x1F\x11\x11\x00", 6) << true;
        const std::string sample =
            quorlin::ReadFileBytes(std::filesystem::path(QUORLIN_SOURCE_DIR) / "data/Text_Sample/Traditional_76.kwp");
        // Two blocks in a row go over TCP: a pseudo-terminal has no line to drain, so the serial
        // link's discard before the second block could drop the first one unread.
        QTest::newRow("traditional POS-76")
            << "traditional" << QByteArray(sample.data(), static_cast<int>(sample.size())) + cut << false;
    }

    void quickCommands()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, serial);
        PtyPrinter pty;
        TcpPrinter tcp("127.61.0.8");
        writeIni(std::string("[Printer Set]\nPort Select=") + (serial ? "1" : "3") +
                 "\nPrinter Select=1\n[Printer Address]\nIP=127.61.0.8\n[Port Name]\nCom Name=" + pty.path() + "\n");
        auto w = openWindow();
        QCOMPARE(child<QComboBox>(*w, "com")->currentText().toStdString(), pty.path());
        click(*w, button.toLatin1().constData());
        QCOMPARE(serial ? pty.read(bytes.size()) : tcp.read(bytes.size()), bytes);
        settle(*w);
        if (button == QLatin1String("drawer"))
            QCOMPARE(status(*w), QStringLiteral("Open the cash box success"));
        QCOMPARE(m_messages.size(), button == QLatin1String("factoryReset") ? 1 : 0); // only the reset asks first
    }

    void drawerReportsFailure()
    {
        writeIni("[Printer Set]\nPort Select=1\n[Port Name]\nCom Name=/dev/ttyUSB0\n");
        auto w = openWindow();
        child<QComboBox>(*w, "com")->setEditText(QStringLiteral("/nonexistent/tty"));
        click(*w, "drawer");
        QTRY_COMPARE(status(*w), QStringLiteral("Failed to open the cash box"));
    }

    void portKindEnablesItsRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("lpt");
        QTest::addColumn<bool>("com");
        QTest::newRow("LPT") << 0 << "LPT:" << true << false;
        QTest::newRow("COM") << 1 << "COM:" << false << true;
        QTest::newRow("USB") << 2 << "USB:" << false << false;
        QTest::newRow("NET") << 3 << "NET:" << false << false;
    }

    void portKindEnablesItsRow()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QFETCH(bool, lpt);
        QFETCH(bool, com);
        writeIni("[Printer Set]\nPort Select=" + std::to_string((kind + 1) % 4) + "\n");
        auto w = openWindow();
        click(*w, qPrintable(QStringLiteral("port%1").arg(kind)));
        QCOMPARE(child<QLineEdit>(*w, "status")->text(), shown);
        QCOMPARE(child<QComboBox>(*w, "lpt")->isEnabled(), lpt);
        for (const char* name : {"com", "baud", "flow"})
            QCOMPARE(child<QComboBox>(*w, name)->isEnabled(), com);
        settle(*w);
        QCOMPARE(static_cast<int>(*quorlin::Link().Config().kind), kind);
    }

    void serialSendRefreshesFlowAndClosesWhenIdle()
    {
        PtyPrinter printer;
        writeIni("[Printer Set]\nPort Select=1\n[Port Name]\nCom Name=" + printer.path() + "\n");
        auto w = openWindow();
        QTimer* idle = nullptr;
        for (QTimer* t : w->findChildren<QTimer*>())
            if (t->isSingleShot() && t->interval() == 5000)
                idle = t;
        QVERIFY(idle);
        type(*w, QStringLiteral("A"));
        for (const auto& [entry, hardware] :
             {std::pair{0, false}, std::pair{2, true}, std::pair{1, false}, std::pair{3, true}}) {
            child<QComboBox>(*w, "flow")->setCurrentIndex(entry);
            click(*w, "send");
            QCOMPARE(printer.read(1), QByteArray("A"));
            settle(*w);
            QCOMPARE(quorlin::Link().Config().framing.hardwareFlow, hardware);
            QVERIFY(quorlin::Link().IsOpen(quorlin::PortKind::COM));
        }
        QVERIFY(idle->isActive());
        emit idle->timeout({}); // five seconds without a Send
        settle(*w);
        QVERIFY(!quorlin::Link().IsOpen(quorlin::PortKind::COM));
    }

    void languageSwitchTranslatesAndEmptiesTheComposer()
    {
        auto w = openWindow();
        QVERIFY(!w->languages().empty());
        auto* list = child<QComboBox>(*w, "language");
        QCOMPARE(list->itemText(0), QStringLiteral("English"));
        QCOMPARE(child<QPushButton>(*w, "send")->text(), QStringLiteral("Print"));
        type(*w, QStringLiteral("to be emptied"));
        list->setCurrentIndex(list->findText(QString::fromUtf8("中文")));
        emit list->activated(list->currentIndex());
        QCOMPARE(child<QPushButton>(*w, "send")->text(), QString::fromUtf8("发送"));
        QCOMPARE(child<QPushButton>(*w, "clear")->text(), QString::fromUtf8("清空"));
        QCOMPARE(child<QRadioButton>(*w, "port0")->text(), QString::fromUtf8("并口"));
        QCOMPARE(child<QRadioButton>(*w, "port2")->text(), QStringLiteral("USB"));
        QCOMPARE(child<CDropEdit>(*w, "composer")->toPlainText(), QString());
        QCOMPARE(child<QLineEdit>(*w, "status")->text(), QString::fromUtf8("状态栏：实时显示打印状态！"));
        QCOMPARE(w->windowTitle(), QString::fromUtf8("Quorlin 打印机测试"));
        for (const auto* group : w->findChildren<QGroupBox*>())
            QVERIFY2(!group->title().contains(QLatin1String("Settings")), qPrintable(group->title()));
        list->setCurrentIndex(0);
        emit list->activated(0);
        QCOMPARE(child<QPushButton>(*w, "send")->text(), QStringLiteral("Print"));
    }

    // In Chinese the job bar's Stop is a running job's Stop, not the monitor's, and the passing
    // notice of a connection attempt is Chinese too.
    void chineseJobBarAndNotices()
    {
        const quorlin::test::SilentPrinter off("127.61.14.2");
        auto w = openNetWindow("127.61.14.2");
        auto* list = child<QComboBox>(*w, "language");
        list->setCurrentIndex(list->findText(QString::fromUtf8("中文")));
        emit list->activated(list->currentIndex());
        auto* stop = child<QWidget>(*w, "jobBar")->findChild<QPushButton*>(QStringLiteral("stop"));
        QVERIFY(stop);
        QCOMPARE(stop->text(), QString::fromUtf8("停止"));
        type(*w, QStringLiteral("x"));
        click(*w, "send");
        QTRY_VERIFY2(status(*w).startsWith(QString::fromUtf8("正在连接 127.61.14.2:9100 ……（")),
                     qPrintable(status(*w)));
        click(*w, "stop");
        settle(*w);
        list->setCurrentIndex(0);
        emit list->activated(0);
        QCOMPARE(stop->text(), QStringLiteral("Stop"));
    }

    void closingWritesTheKeysAndARestartShowsThem()
    {
        PtyPrinter printer;
        writeIni("[Port Name]\nCom Name=" + printer.path() + "\n[CodePage Select]\nCodePage=950\n");
        {
            auto w = openWindow();
            QVERIFY(child<QRadioButton>(*w, "port3")->isChecked());
            QCOMPARE(child<QComboBox>(*w, "baud")->currentText(), QStringLiteral("9600"));
            click(*w, "port1");
            click(*w, "class0");
            auto* baud = child<QComboBox>(*w, "baud");
            baud->setCurrentIndex(7);
            emit baud->activated(7);
            QTRY_COMPARE(status(*w), QStringLiteral("BaudRate=115200"));
            auto* com = child<QComboBox>(*w, "com");
            com->setCurrentIndex(1);
            emit com->activated(1);
            QTRY_COMPARE(status(*w), QStringLiteral("Serial Port: COM2"));
            com->setEditText(QString::fromStdString(printer.path()));
            emit com->activated(-1);
            child<QLineEdit>(*w, "printerIp")->setText(QStringLiteral("10.9.8.7")); // never used for a connection
            w->close();
        }
        const std::string ini = quorlin::test::ReadFile(m_dir->path() / "Printer.ini");
        for (const char* line : {"Port Select=1", "Printer Select=0", "BaudRate Select=115200", "IP=192.168.123.100",
                                 "Language=0", "CodePage=950", "Lpt Name=LPT1"})
            QVERIFY2(ini.find(line) != std::string::npos, line);
        QVERIFY(ini.find("Com Name=" + printer.path()) != std::string::npos);

        auto w = openWindow();
        QVERIFY(child<QRadioButton>(*w, "port1")->isChecked());
        QVERIFY(child<QRadioButton>(*w, "class0")->isChecked());
        QCOMPARE(child<QComboBox>(*w, "baud")->currentText(), QStringLiteral("115200"));
        QCOMPARE(child<QComboBox>(*w, "com")->currentText().toStdString(), printer.path());
        QVERIFY(child<QComboBox>(*w, "com")->isEnabled());
        QVERIFY(!child<QComboBox>(*w, "lpt")->isEnabled());
        QCOMPARE(quorlin::Console().inputCodePage.load(), 950);
    }

    void badSettingsLeaveSelectionsEmpty()
    {
        writeIni("[Printer Set]\nPort Select=7\n[Port Name]\nCom Name=COM999\nLpt Name=LPT9\n");
        TcpPrinter printer("127.61.0.7");
        auto w = openWindow();
        for (int i = 0; i < 4; ++i)
            QVERIFY(!child<QRadioButton>(*w, qPrintable(QStringLiteral("port%1").arg(i)))->isChecked());
        // Names that are no entry of their list stay as they were stored, so the technician sees them.
        QCOMPARE(child<QComboBox>(*w, "com")->currentText(), QStringLiteral("COM999"));
        QCOMPARE(child<QComboBox>(*w, "com")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(*w, "lpt")->currentText(), QStringLiteral("LPT9"));
        type(*w, QStringLiteral("A"));
        click(*w, "send"); // no port kind: nothing is sent, nothing is asked
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(printer.drain(), QByteArray());
    }

    void droppedItemsFillTheComposer()
    {
        auto w = openWindow();
        auto* composer = child<CDropEdit>(*w, "composer");
        const auto dir = m_dir->path();
        quorlin::test::WriteFile(dir / "note.txt", std::string("line one\r\nline two\0tail", 23));
        std::filesystem::create_symlink(dir / "note.txt", dir / "link.txt");
        quorlin::test::WriteFile(dir / "note.desktop",
                                 "[Desktop Entry]\nType=Link\nURL=file://" + (dir / "link.txt").string() + "\n");
        const auto drop = [&](const std::filesystem::path& item) {
            composer->clear();
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(item.string()))});
            composer->takeDrop(&mime);
            return composer->toPlainText();
        };
        for (const char* item : {"note.txt", "link.txt", "note.desktop"}) {
            quorlin::Console().setLastChosenFile({});
            QCOMPARE(drop(dir / item), QStringLiteral("line one\nline two"));
            QCOMPARE(quorlin::Console().lastChosenFile(), (dir / "note.txt").string());
        }
        QCOMPARE(drop(dir), QString()); // a folder changes nothing
    }

    void largeAndBinaryFilesLoad()
    {
        auto w = openWindow();
        auto* composer = child<CDropEdit>(*w, "composer");
        const std::string line = "0123456789 the quick brown fox jumps over the lazy dog\r\n";
        std::string big;
        while (big.size() < 10 * 1024 * 1024)
            big += line;
        const auto bigFile = m_dir->path() / "big.txt";
        quorlin::test::WriteFile(bigFile, big);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(w->openTextFile(QString::fromStdString(bigFile.string())));
        qInfo("10 MB file loaded in %lld ms", static_cast<long long>(clock.elapsed()));
        QCOMPARE(composer->blockCount(), static_cast<int>(big.size() / line.size()) + 1);

        std::string binary("MZ\x90\0", 4); // an executable's header, then arbitrary bytes
        for (int i = 0; i < 4096; ++i)
            binary.push_back(static_cast<char>(i * 37 + 11));
        const auto binFile = m_dir->path() / "image.bin";
        quorlin::test::WriteFile(binFile, binary);
        QVERIFY(w->openTextFile(QString::fromStdString(binFile.string())));
        // Text ends at the first zero byte; malformed sequences are shown as replacement characters.
        QCOMPARE(composer->toPlainText(), QStringLiteral("MZ\uFFFD"));
        QVERIFY(m_messages.isEmpty());
    }

    void acceleratorsReachTheCommands()
    {
        TcpPrinter printer("127.61.0.9");
        auto w = openNetWindow("127.61.0.9");
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto* composer = child<CDropEdit>(*w, "composer");
        type(*w, QStringLiteral("XY"));
        QTest::keyClick(w.get(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(printer.read(2), QByteArray("XY"));
        composer->setFocus();
        QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(composer->textCursor().selectedText(), QStringLiteral("XY"));
        QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(composer->toPlainText(), QString());
        QTest::keyClick(w.get(), Qt::Key_Escape); // the main window closes only on purpose
        QVERIFY(w->isVisible());
    }

    void portSettingsDialogChangesTheLink()
    {
        auto w = openWindow();
        QAction* comSettings = nullptr;
        for (QAction* a : w->findChildren<QAction*>())
            if (a->text() == QStringLiteral("Com Settings"))
                comSettings = a;
        QVERIFY(comSettings);
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<CComSetDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = true;
            for (auto* box : dialog->findChildren<QCheckBox*>())
                if (box->text() == QStringLiteral("Lock"))
                    box->setChecked(false);
            dialog->findChildren<QComboBox*>().at(0)->setCurrentIndex(3); // 7 data bits
            dialog->findChildren<QComboBox*>().at(3)->setCurrentIndex(9); // 10 s
            dialog->accept();
        });
        comSettings->trigger();
        QVERIFY(seen);
        settle(*w);
        QCOMPARE(quorlin::Link().Config().framing.dataBits, 7);
        QCOMPARE(quorlin::Link().Config().connectTimeout, std::chrono::milliseconds(10000));
    }

    void textFileCommands()
    {
        auto w = openWindow();
        const auto file = m_dir->path() / "saved.txt";
        quorlin::test::WriteFile(file, "old");
        QVERIFY(w->openTextFile(QString::fromStdString(file.string())));
        type(*w, QString::fromUtf8("新\nline"));
        QVERIFY(w->saveTextFile(QString::fromStdString(file.string())));
        QCOMPARE(quorlin::test::ReadFile(file), std::string("新\r\nline"));
        QVERIFY(!w->openTextFile(QString::fromStdString((m_dir->path() / "missing.txt").string())));
        QCOMPARE(m_messages.size(), 1);

        // Save with a remembered file overwrites it without asking.
        const auto action = [&](const QString& prefix) {
            for (QAction* a : w->findChildren<QAction*>())
                if (a->text().startsWith(prefix))
                    return a;
            qFatal("no menu item %s", qPrintable(prefix));
        };
        type(*w, QStringLiteral("again"));
        action(QStringLiteral("Save"))->trigger();
        QCOMPARE(quorlin::test::ReadFile(file), std::string("again"));

        // Open, even when cancelled, shows the remembered file in the Save and Close items.
        QTimer::singleShot(0, this, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        action(QStringLiteral("Open"))->trigger();
        const QString shown = QStringLiteral(" (%1)").arg(QString::fromStdString(file.string()));
        QCOMPARE(action(QStringLiteral("Save"))->text(), QStringLiteral("Save") + shown);
        QCOMPARE(action(QStringLiteral("Close"))->text(), QStringLiteral("Close") + shown);
        action(QStringLiteral("Close"))->trigger();
        QCOMPARE(action(QStringLiteral("Close"))->text(), QStringLiteral("Close"));
        QCOMPARE(child<CDropEdit>(*w, "composer")->toPlainText(), QString());
        QVERIFY(quorlin::Console().lastChosenFile().empty());
    }
};

QTEST_MAIN(TestCTrellanDlg)
#include "tst_CTrellanDlg.moc"
