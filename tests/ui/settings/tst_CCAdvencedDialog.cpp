// The Advanced dialog, the DIP switch dialogs and the paper-saving dialog driven against the
// virtual printer: what it stores and prints after each button.
#include "DialogBench.h"
#include "LanguageLibrary.h"

#include "console/ConsoleState.h"
#include "console/Settings.h"
#include "console/Translate.h"
#include "link/PrinterLink.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"
#include "ui/settings/CCAdvencedDialog.h"
#include "ui/settings/CDIPsetDialog.h"
#include "ui/settings/CP58DipSetting.h"
#include "ui/settings/CP80DIPSetting.h"
#include "ui/main/CTrellanDlg.h"
#include "ui/settings/DlgSettingSavePaper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using nlohmann::json;
using quorlin::test::Child;
using quorlin::test::Click;
using quorlin::test::DialogBench;

namespace {

constexpr const char* kAddress = "127.61.12.1";

QComboBox* List(QWidget& w, const char* name)
{
    return Child<QComboBox>(w, name);
}

void Choose(QWidget& w, const char* list, const QString& text)
{
    const int index = List(w, list)->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    List(w, list)->setCurrentIndex(index);
}

bool Checked(QWidget& w, const char* radio)
{
    return Child<QRadioButton>(w, radio)->isChecked();
}

long MaxResidentKib()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A printer that only counts what arrives, for sends too large to keep.
class CountingPrinter {
public:
    explicit CountingPrinter(const char* address)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(9100);
        ::inet_pton(AF_INET, address, &a.sin_addr);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 1) != 0)
            qFatal("cannot listen on %s:9100", address);
        m_thread = std::thread([this] {
            const int peer = ::accept(m_listen, nullptr, nullptr);
            m_peer = peer;
            std::vector<char> buffer(1 << 16);
            for (ssize_t n; peer >= 0 && (n = ::read(peer, buffer.data(), buffer.size())) > 0;)
                m_count += static_cast<std::uint64_t>(n);
            if (peer >= 0)
                ::close(peer);
        });
    }
    ~CountingPrinter()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_peer >= 0)
            ::shutdown(m_peer, SHUT_RDWR); // the link keeps its connection open
        m_thread.join();
        ::close(m_listen);
    }
    std::uint64_t count() const { return m_count; }

private:
    int m_listen = -1;
    std::atomic<int> m_peer{-1};
    std::atomic<std::uint64_t> m_count{0};
    std::thread m_thread;
};

} // namespace

class TestCCAdvencedDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(quorlin::test::LoadLanguageLibrary(), 0); }

    void init()
    {
        quorlin::Translate_SetLang(quorlin::kTranslateAppKey, "");
        quorlin::Console().inputCodePage = 936;
    }

    void opensWithItsEntries()
    {
        DialogBench bench(kAddress);
        CCAdvencedDialog dialog(3, 0);
        const struct {
            const char* list;
            int count;
            const char* shown;
        } lists[] = {
            {"delta", 16, "5"},
            {"impactDensity", 3, "NORMAL"},
            {"sensitivity", 24, "12"},
            {"secondSensitivity", 24, "12"},
            {"barcodeType", 9, "UPC_A"},
            {"barcodeHeight", 255, "129"},
            {"buzzer", 2, "OFF"},
            {"serialSpeed", 4, "19200"},
            {"cutterAlarm", 2, "ON"},
            {"inputCodePage", 139, "936 - Chinese Simplified(GB2312)"},
            {"printerCodePage", 69, "0:PC437(Europe)"},
            {"printWidth", 8, "72mm"},
            {"lidCloseCut", 3, "Not cut paper"},
            {"printDensity", 8, "5"},
            {"alarmMode", 3, "OFF"},
            {"printerLanguage", 5, "Chinese Simplified"},
            {"reprint", 2, "ON"},
        };
        for (const auto& l : lists) {
            QCOMPARE(List(dialog, l.list)->count(), l.count);
            QCOMPARE(List(dialog, l.list)->currentText(), QString::fromUtf8(l.shown));
        }
        QCOMPARE(Child<QLineEdit>(dialog, "takePaperTimeout")->text(), QStringLiteral("10"));
        QCOMPARE(Child<QLineEdit>(dialog, "alarmTimeout")->text(), QStringLiteral("300"));
        QVERIFY(!Child<QCheckBox>(dialog, "sensH")->isChecked());
        // The logo dialogs are not part of the tool yet.
        for (const char* name : {"nvDownload1c70", "nvDownload1d28"})
            QVERIFY(Child<QPushButton>(dialog, name)->isEnabled());
        QVERIFY(Child<QPushButton>(dialog, "rasterPrint")->isHidden());

        // An input code page that no entry carries leaves the list without a choice, and Set then
        // keeps the code page as it is.
        quorlin::Console().inputCodePage = 12345;
        CCAdvencedDialog other(3, 0);
        QCOMPARE(List(other, "inputCodePage")->currentIndex(), -1);
        bench.press(other, "setInputCodePage");
        QCOMPARE(bench.messages, QStringList{QStringLiteral("Please choose a code page from the list.")});
        QCOMPARE(quorlin::Console().inputCodePage.load(), 12345);
    }

    void eachButtonSetsWhatThePrinterStores_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const char* list, const char* entry, const char* button,
                            const char* pointer, const char* expected) {
            QTest::newRow(name) << list << QString::fromUtf8(entry) << button << pointer << expected;
        };
        row("delta C", "delta", "C", "setDelta", "/impact/delta", "12");
        row("impact density", "impactDensity", "DARK", "setImpactDensity", "/impactDensity", "\"DARK\"");
        row("buzzer on", "buzzer", "ON", "setBuzzer", "/buzzer", "true");
        row("code table 255", "printerCodePage", "255:(Thai)", "setCodePage", "/defaultCodeTable", "255");
        row("code table 16", "printerCodePage", "16:(WPC1252)", "setCodePage", "/defaultCodeTable", "16");
        row("baud 115200", "serialSpeed", "115200", "setBaudRate", "/serialSpeed", "115200");
        row("virtual COM", "", "", "virtualCom", "/usbMode", "\"Virtual COM\"");
        row("USB printing", "", "", "usbPrinting", "/usbMode", "\"USB Printing\"");
        row("random USB", "", "", "randomUsb", "/usbId", "\"random\"");
        row("cut with beep off", "cutterAlarm", "OFF", "setCutWithBeep", "/cutterAlarm", "false");
        row("width 80mm", "printWidth", "80mm", "setWidth", "/printWidthMm", "80");
        row("width 48mm", "printWidth", "48mm", "setWidth", "/printWidthMm", "48");
        row("lid cut and feed", "lidCloseCut", "Cut paper and walk the paper", "setLidCloseCut", "/lidCloseCut", "2");
        row("density 3", "printDensity", "3", "setDensity", "/printDensity", "3");
        row("English", "printerLanguage", "English", "setLanguage", "/languageName", "\"English\"");
        row("Korean", "printerLanguage", "Korean", "setLanguage", "/languageName", "\"Korean\"");
        row("reprint off", "reprint", "OFF", "setReprint", "/reprint", "false");
        row("alarm at once", "alarmMode", "The alarm does not wait", "setAlarm", "/alarm",
            R"({"mode": 2, "takePaperTimeout": 10, "alarmTimeout": 300})");
    }

    void eachButtonSetsWhatThePrinterStores()
    {
        QFETCH(QString, list);
        QFETCH(QString, entry);
        QFETCH(QString, button);
        QFETCH(QString, pointer);
        QFETCH(QString, expected);
        DialogBench bench(kAddress);
        CCAdvencedDialog dialog(3, 0);
        if (!list.isEmpty())
            Choose(dialog, qPrintable(list), entry);
        bench.press(dialog, qPrintable(button));
        bench.settle();
        QTRY_COMPARE(bench.stored(pointer.toStdString()), json::parse(expected.toStdString()));
        QVERIFY(bench.messages.isEmpty());
    }

    void sensitivityAndAlarmTakeTheirSecondValues()
    {
        DialogBench bench(kAddress);
        CCAdvencedDialog dialog(3, 0);
        Choose(dialog, "sensitivity", "5");
        Choose(dialog, "secondSensitivity", "7");
        bench.press(dialog, "setSensitivity"); // "SensH" unchecked: the second value is not sent
        QVERIFY(bench.waitReceived(9));
        QTRY_COMPARE(bench.stored("/blackMark/sensitivity"), json(5));
        QCOMPARE(bench.stored("/blackMark/sensitivityHigh"), json(12));
        Child<QCheckBox>(dialog, "sensH")->click();
        bench.press(dialog, "setSensitivity");
        QTRY_COMPARE(bench.stored("/blackMark/sensitivityHigh"), json(7));
        QCOMPARE(bench.received().size(), std::size_t{27});

        Choose(dialog, "alarmMode", "Re-cut the paper timing");
        Child<QLineEdit>(dialog, "takePaperTimeout")->setText(QStringLiteral(" 65535 "));
        Child<QLineEdit>(dialog, "alarmTimeout")->setText(QStringLiteral("0"));
        bench.press(dialog, "setAlarm");
        QTRY_COMPARE(bench.stored("/alarm"), json({{"mode", 1}, {"takePaperTimeout", 65535}, {"alarmTimeout", 0}}));
    }

    void badTimeoutBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters") << "takePaperTimeout"
                                 << "12a"
                                 << "Please enter an integer.";
        QTest::newRow("too large") << "alarmTimeout"
                                   << "70000"
                                   << "Please enter an integer between 0 and 65535.";
        QTest::newRow("negative") << "alarmTimeout"
                                  << "-1"
                                  << "Please enter an integer between 0 and 65535.";
        QTest::newRow("empty") << "takePaperTimeout"
                               << ""
                               << "Please enter an integer.";
    }

    void badTimeoutBoxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        DialogBench bench(kAddress);
        CCAdvencedDialog dialog(3, 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        Child<QLineEdit>(dialog, qPrintable(box))->setText(typed);

        // The alarm refuses: the message, the box focused, nothing sent.
        bench.press(dialog, "setAlarm");
        bench.settle();
        QCOMPARE(bench.messages, QStringList{message});
        QVERIFY(Child<QLineEdit>(dialog, qPrintable(box))->hasFocus());
        QTest::qWait(100);
        QCOMPARE(bench.received(), std::string());

        // The commands that only read their lists show the message and are sent all the same.
        bench.messages.clear();
        Choose(dialog, "delta", "9");
        bench.press(dialog, "setDelta");
        QCOMPARE(bench.messages, QStringList{message});
        QTRY_COMPARE(bench.stored("/impact/delta"), json(9));
        QCOMPARE(bench.stored("/alarm/alarmTimeout"), json(300));
    }

    void codePageSampleAndBarcodeArePrinted()
    {
        if (quorlin::test::RunProgram({"zbarimg", "--version"}).status != 0)
            QSKIP("zbarimg (zbar-tools) is not installed");
        DialogBench bench(kAddress);
        CCAdvencedDialog dialog(3, 0);
        bench.press(dialog, "printCodePage");
        QTRY_COMPARE(bench.printer().Receipts().size(), std::size_t{2}); // each font ends with a cut
        const QStringList texts = bench.printedTexts();
        QCOMPARE(texts.size(), 2);
        for (const QString& text : texts) // bytes 80 to FF through code table PC437
            QVERIFY2(text.startsWith(QString::fromUtf8("ÇüéâäàåçêëèïîìÄÅ")), qPrintable(text));

        Choose(dialog, "barcodeType", "CODE128");
        bench.press(dialog, "printBarcode");
        QTRY_VERIFY(bench.printedTexts().contains(QStringLiteral("CODE128 01234567")));
        QCOMPARE(bench.decodePaper(), std::string("CODE-128:01234567\n"));
        // The barcode test leaves its report on the status line at once.
        QVERIFY2(DialogBench::status().find("current sended:49 bytes") != std::string::npos,
                 DialogBench::status().c_str());
    }

    void inputCodePageIsKeptAndUsed_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("codePage");
        QTest::newRow("UTF-8") << "65001 - Unicode(UTF - 8)" << 65001;
        QTest::newRow("after a tab") << "\t28605 - Latin 9 (ISO)" << 28605;
    }

    void inputCodePageIsKeptAndUsed()
    {
        QFETCH(QString, entry);
        QFETCH(int, codePage);
        DialogBench bench(kAddress);
        CCAdvencedDialog dialog(3, 0);
        Choose(dialog, "inputCodePage", entry);
        bench.press(dialog, "setInputCodePage");
        QCOMPARE(quorlin::Console().inputCodePage.load(), codePage);
        QCOMPARE(quorlin::ReadSettingInt("CodePage Select", "CodePage", 0), codePage);
        QTest::qWait(50);
        QCOMPARE(bench.received(), std::string()); // this computer's setting: nothing for the printer
        CCAdvencedDialog reopened(3, 0);
        QCOMPARE(List(reopened, "inputCodePage")->currentText(), entry);
    }

    void fileSendSendsTheFileAsItIs()
    {
        DialogBench bench(kAddress);
        CCAdvencedDialog dialog(3, 0);
        const auto file = bench.dir() / "receipt.bin";
        const std::string bytes("\x1B\x40Paid\x0A\x00\xFF\x1D\x56\x00", 11);
        quorlin::test::WriteFile(file, bytes);
        dialog.sendFile(QString::fromStdString(file.string()));
        QVERIFY(bench.waitReceived(bytes.size()));
        QCOMPARE(bench.received(), bytes);
        QCOMPARE(quorlin::Console().lastChosenFile(), file.string());
        QTRY_VERIFY(bench.printedTexts().contains(QStringLiteral("Paid")));

        // An empty file goes out as a block of no bytes; a missing one gets the file message.
        const auto empty = bench.dir() / "empty.bin";
        quorlin::test::WriteFile(empty, "");
        dialog.sendFile(QString::fromStdString(empty.string()));
        bench.settle();
        QVERIFY2(DialogBench::status().find("current sended:0 bytes") != std::string::npos,
                 DialogBench::status().c_str());
        QCOMPARE(bench.received(), bytes);
        dialog.sendFile(QString::fromStdString((bench.dir() / "gone.bin").string()));
        bench.settle();
        QCOMPARE(bench.messages.size(), 1);
        QVERIFY2(bench.messages[0].startsWith(QStringLiteral("Cannot open the file ")), qPrintable(bench.messages[0]));
        QCOMPARE(bench.received(), bytes);
    }

    void largeFileGoesOutInOneStreamedBlock()
    {
        DialogBench bench(kAddress);
        CountingPrinter sink("127.61.12.2");
        quorlin::PortConfig config;
        config.kind = quorlin::PortKind::NET;
        config.printerAddress = quorlin::ParseIpv4("127.61.12.2").value();
        bench.runner().post([config] { quorlin::Link().Configure(config); });

        // 200 MB that take no room on disk; read whole into memory it would show in the peak.
        constexpr std::uint64_t kSize = 200ull << 20;
        const auto file = bench.dir() / "large.bin";
        {
            const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0 && ::ftruncate(fd, static_cast<off_t>(kSize)) == 0);
            ::close(fd);
        }
        const long before = MaxResidentKib();
        CCAdvencedDialog dialog(3, 0);
        dialog.sendFile(QString::fromStdString(file.string()));
        bench.settle();
        QTRY_COMPARE(sink.count(), kSize);
        QVERIFY2(DialogBench::status().find("current sended:209715200 bytes") != std::string::npos,
                 DialogBench::status().c_str());
        QVERIFY2(MaxResidentKib() - before < 64 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 KiB").arg(MaxResidentKib() - before)));
    }

    void dipSwitchesAreSentStoredAndReopened()
    {
        DialogBench bench(kAddress);
        {
            CP58DipSetting p58;
            for (const char* radio : {"cutter1", "cutter-mode1", "density1", "beeper1", "drawer1"})
                Child<QRadioButton>(p58, radio)->click();
            bench.press(p58, "set");
            QTRY_COMPARE(bench.stored("/dipSwitch"), json(0xE5));
            QCOMPARE(quorlin::ReadSettingText("SET", "P58SW", ""), std::string("-27"));
        }
        CP58DipSetting reopened;
        for (const char* radio : {"cutter1", "cutter-mode1", "density1", "beeper1", "drawer1"})
            QVERIFY(Checked(reopened, radio));

        CP80DIPSetting p80;
        List(p80, "speed")->setCurrentIndex(3);
        emit List(p80, "speed")->activated(3);
        bench.press(p80, "set");
        QTRY_COMPARE(bench.stored("/dipSwitch"), json(0x80));
        QCOMPARE(quorlin::ReadSettingText("SET", "P80SW", ""), std::string("-128"));
    }

    void storedSwitchBytesOpenTheirChoices_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("speed");
        QTest::newRow("P58 not a number")
            << "P58SW"
            << "abc" << QStringList{"cutter0", "cutter-mode0", "density0", "beeper0", "drawer0"} << "";
        QTest::newRow("P58 beyond a byte") // 99999 is 0x1869F: only 9F counts
            << "P58SW"
            << "99999" << QStringList{"cutter1", "cutter-mode1", "density0", "beeper0", "drawer1"} << "";
        QTest::newRow("P80 -64") << "P80SW"
                                 << "-64" << QStringList{"cutter0", "chinese0"} << "38400";
        QTest::newRow("P80 256") << "P80SW"
                                 << "256" << QStringList{"cutter0", "drawer0"} << "19200";
        QTest::newRow("P76E 64") << "P76ESW"
                                 << "64" << QStringList{"paper-58mm1", "charsPerLine3"} << "";
        QTest::newRow("P76E 256") << "P76ESW"
                                  << "256" << QStringList{"paper-58mm0", "charsPerLine1"} << "";
    }

    void storedSwitchBytesOpenTheirChoices()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QStringList, checked);
        QFETCH(QString, speed);
        DialogBench bench(kAddress, "[SET]\n" + key.toStdString() + "=" + stored.toStdString() + "\n");
        std::unique_ptr<DipSwitchDialog> dialog;
        if (key == "P58SW")
            dialog = std::make_unique<CP58DipSetting>();
        else if (key == "P80SW")
            dialog = std::make_unique<CP80DIPSetting>();
        else
            dialog = std::make_unique<CDIPsetDialog>();
        for (const QString& radio : checked)
            QVERIFY2(Checked(*dialog, qPrintable(radio)), qPrintable(radio));
        if (!speed.isEmpty())
            QCOMPARE(List(*dialog, "speed")->currentText(), speed);
    }

    void p76eCharactersPerLineFollowThePaperWidth()
    {
        DialogBench bench(kAddress, "[SET]\nP76ESW=64\n");
        {
            CDIPsetDialog dialog;                                  // 58 mm paper, "33/27CPL"
            Child<QRadioButton>(dialog, "charsPerLine0")->click(); // "40/33CPL" is for 76 mm paper
            QVERIFY(Checked(dialog, "paper-58mm0"));
            Child<QRadioButton>(dialog, "paper-58mm1")->click(); // back to 58 mm: its first choice
            QVERIFY(Checked(dialog, "charsPerLine2"));
            bench.press(dialog, "set");
            QTRY_COMPARE(bench.stored("/dipSwitch"), json(0xC0));
        }
        CDIPsetDialog reopened;
        QVERIFY(Checked(reopened, "charsPerLine2"));
        QVERIFY(Checked(reopened, "paper-58mm1"));
    }

    void paperSavingSendsOnlyTheAppliedFunction()
    {
        DialogBench bench(kAddress);
        DlgSettingSavePaper dialog;
        QVERIFY(Checked(dialog, "top-blank0"));
        Child<QRadioButton>(dialog, "top-blank1")->click(); // chosen, not applied
        Child<QRadioButton>(dialog, "blank-lines3")->click();
        bench.press(dialog, "apply1");
        QTRY_COMPARE(bench.stored("/paperSaving/blankLineCompression"), json(75));
        QCOMPARE(bench.stored("/paperSaving/removeTopBlank"), json(false));
        QCOMPARE(bench.received(), std::string("\x1F\x1B\x1F\x00\x0A\x01\x4B", 7));
    }

    void buttonsOpenTheirDialogs_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("P58") << "setP58Dip"
                             << "CP58DipSetting";
        QTest::newRow("P76E") << "setP76Dip"
                              << "CDIPsetDialog";
        QTest::newRow("P80") << "setP80Dip"
                             << "CP80DIPSetting";
        QTest::newRow("paper saving") << "setPaperSaving"
                                      << "DlgSettingSavePaper";
        QTest::newRow("2D code") << "print2dBarcode"
                                 << "CBarCodeDialog";
        QTest::newRow("Bluetooth") << "setBluetooth"
                                   << "BluetoothSetting";
        QTest::newRow("80 black mark") << "set80BlackMark"
                                       << "CBlackMark";
        QTest::newRow("76 black mark") << "set76BlackMark"
                                       << "CBlackMark";
        QTest::newRow("queue tickets") << "queuingSet"
                                       << "LineUpDialog";
        QTest::newRow("program upgrade") << "programUpgrade"
                                         << "UpgradeDialog";
        QTest::newRow("old NV logo") << "nvDownload1c70"
                                     << "CLogoDialog";
        QTest::newRow("NV graphics") << "nvDownload1d28"
                                     << "CDlgNvlogo2";
        QTest::newRow("raster print") << "rasterPrint"
                                      << "CDlg1d76";
    }

    void buttonsOpenTheirDialogs()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        DialogBench bench(kAddress);
        CCAdvencedDialog advanced(3, 0);
        QString opened;
        quorlin::test::OnNextModal([&](QWidget& modal) { opened = modal.objectName(); });
        Click(advanced, qPrintable(button));
        QCOMPARE(opened, dialog);
    }

    void mainWindowOpensTheDialog()
    {
        DialogBench bench(kAddress);
        QVERIFY(quorlin::WriteSettingInt("Printer Set", "Port Select", 1));
        CTrellanDlg window;
        window.show();
        int portKind = -1;
        quorlin::test::OnNextModal([&](QWidget& modal) {
            if (auto* advanced = qobject_cast<CCAdvencedDialog*>(&modal))
                portKind = advanced->portKind();
        });
        Click(window, "advanced");
        QCOMPARE(portKind, 1);

        // The Logo Down menu item opens the old NV logo dialog.
        QAction* logo = nullptr;
        for (QAction* a : window.findChildren<QAction*>())
            if (a->text() == QStringLiteral("Logo Down"))
                logo = a;
        QVERIFY(logo && logo->isEnabled());
        QString opened;
        quorlin::test::OnNextModal([&](QWidget& modal) { opened = modal.objectName(); });
        logo->trigger();
        QCOMPARE(opened, QStringLiteral("CLogoDialog"));
    }

    void nothingClipped_data() { quorlin::test::AddLanguageRows(); }

    void nothingClipped()
    {
        QFETCH(QString, language);
        DialogBench bench(kAddress);
        const QString suffix = quorlin::test::SwitchLanguage(language);
        QVERIFY(!suffix.isEmpty());
        CCAdvencedDialog advanced(3, 0);
        CDIPsetDialog p76e;
        CP80DIPSetting p80;
        for (QDialog* dialog : std::initializer_list<QDialog*>{&advanced, &p76e, &p80}) {
            QCOMPARE(quorlin::test::ShowForLooking(*dialog, suffix), QStringList());
        }
        if (!language.isEmpty())
            QCOMPARE(advanced.windowTitle(), QString::fromUtf8("高级"));
    }
};

QTEST_MAIN(TestCCAdvencedDialog)
#include "tst_CCAdvencedDialog.moc"
