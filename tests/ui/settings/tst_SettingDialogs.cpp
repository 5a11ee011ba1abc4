// The black-mark, queue-ticket, two-dimensional code, network and Bluetooth dialogs driven against
// the virtual printer: what it stores and prints after each button, the input they refuse, and
// what the tool keeps of the settings (with the DIP switch dialogs).
#include "DialogBench.h"
#include "LanguageLibrary.h"

#include "commands/QrPreview.h"
#include "console/CodePage.h"
#include "console/ConsoleState.h"
#include "console/Log.h"
#include "console/Settings.h"
#include "console/Translate.h"
#include "imaging/TestPictures.h"
#include "link/PrinterLink.h"
#include "support/RunCtl.h"
#include "ui/common/InfoBox.h"
#include "ui/main/CTrellanDlg.h"
#include "ui/settings/BluetoothSetting.h"
#include "ui/settings/CBarCodeDialog.h"
#include "ui/settings/CBlackMark.h"
#include "ui/settings/CDIPsetDialog.h"
#include "ui/settings/CNetSetting.h"
#include "ui/settings/CP58DipSetting.h"
#include "ui/settings/LineUpDialog.h"
#include "vprinter/VprinterTestUtil.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cstdlib>
#include <memory>

using nlohmann::json;
using quorlin::test::Child;
using quorlin::test::DialogBench;
using BlackMarkMode = quorlin::commands::BlackMarkMode;
using quorlin::vprinter::test::Hex;

namespace {

constexpr const char* kAddress = "127.61.13.1";
// The run without a keyring goes side by side with the whole run: a printer of its own.
constexpr const char* kNoKeyringAddress = "127.61.13.2";

void Type(QWidget& w, const char* box, const QString& text)
{
    if (auto* line = w.findChild<QLineEdit*>(QString::fromLatin1(box)))
        line->setText(text);
    else
        Child<QPlainTextEdit>(w, box)->setPlainText(text);
}

bool HaveZbar()
{
    return quorlin::test::RunProgram({"zbarimg", "--version"}).status == 0;
}

// What zbarimg reads from a picture: the raw bytes of the symbol's data.
std::string DecodeRaw(const QPixmap& picture, const std::filesystem::path& file)
{
    if (!picture.save(QString::fromStdString(file.string())))
        return "cannot write " + file.string();
    return quorlin::test::RunProgram({"zbarimg", "-q", "--raw", "-Sbinary", file.string()}).out;
}

// Points the link at `address` (a printer or nowhere) after what the runner has queued.
void PointLinkAt(DialogBench& bench, const char* address)
{
    quorlin::PortConfig config;
    config.kind = quorlin::PortKind::NET;
    config.printerAddress = quorlin::ParseIpv4(address).value_or(0);
    bench.runner().post([config] { quorlin::Link().Configure(config); });
    bench.settle();
}

// Answers the Yes/No questions of the dialogs while it lives, and keeps what they asked.
class Answers {
public:
    explicit Answers(bool yes)
    {
        quorlin::ui::SetConfirmBoxAnswer([this, yes](const QString& question) {
            asked << question;
            return yes;
        });
    }
    ~Answers() { quorlin::ui::SetConfirmBoxAnswer(nullptr); }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    QStringList asked;
};

// A setting dialog opened for a test row, with the choices that make its button send.
std::unique_ptr<QDialog> OpenSettingDialog(const QString& kind)
{
    if (kind == QStringLiteral("P58 DIP")) {
        auto dialog = std::make_unique<CP58DipSetting>();
        Child<QRadioButton>(*dialog, "cutter1")->click();
        return dialog;
    }
    if (kind == QStringLiteral("P76E DIP"))
        return std::make_unique<CDIPsetDialog>();
    if (kind == QStringLiteral("black mark"))
        return std::make_unique<CBlackMark>(BlackMarkMode::Mode80);
    auto net = std::make_unique<CNetSetting>();
    Type(*net, "ssid", QStringLiteral("Shop"));
    Child<QComboBox>(*net, "encryption")->setCurrentIndex(0); // NULL: no password asked for
    return net;
}

} // namespace

class TestSettingDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(quorlin::test::LoadLanguageLibrary(), 0); }

    void init()
    {
        quorlin::Translate_SetLang(quorlin::kTranslateAppKey, "");
        quorlin::Console().inputCodePage = 936;
        quorlin::Console().printerClass = 2; // POS-80
    }

    // --- black mark

    void blackMarkSettingsAreSentThenKept()
    {
        DialogBench bench(kAddress);
        CBlackMark dialog(BlackMarkMode::Mode80);
        bench.press(dialog, "setCutPosition"); // offset 20 mm at 8 dots a millimetre
        QVERIFY(bench.waitReceived(10));
        QCOMPARE(bench.received(), Hex("1D 28 46 04 00 02 00 A0 00 00"));
        QCOMPARE(quorlin::ReadSettingInt("SET", "BLMLCUT", 0), 20);

        Type(dialog, "maxLength", "500");
        bench.press(dialog, "setMaxLength");
        QTRY_COMPARE(bench.stored("/blackMark/maxLengthDots"), json(4000));
        QCOMPARE(quorlin::ReadSettingInt("SET", "BLMMAX", 0), 500);
        QCOMPARE(DialogBench::status(), std::string("Set successful!"));

        Type(dialog, "maxWidth", "3");
        bench.press(dialog, "setMaxWidth");
        QTRY_COMPARE(bench.stored("/blackMark/maxMarkWidthDots"), json(24));

        Child<QRadioButton>(dialog, "backDirection")->click();
        Type(dialog, "printToCut", "15");
        bench.press(dialog, "setPrintStart");
        QTRY_COMPARE(bench.stored("/blackMark/printStart"), json({{"direction", 1}, {"dots", 120}}));
        QCOMPARE(quorlin::ReadSettingInt("SET", "BLMPRTCUT", 0), 15);

        bench.press(dialog, "openBlackMark");
        QTRY_COMPARE(bench.stored("/blackMark/enabled"), json(true));
        QCOMPARE(DialogBench::status(), std::string("Open Black Mark successful!"));
        bench.press(dialog, "closeBlackMark");
        QTRY_COMPARE(bench.stored("/blackMark/enabled"), json(false));
        QCOMPARE(DialogBench::status(), std::string("Close Black Mark successful!"));
        QVERIFY(bench.messages.isEmpty());

        // The next opening shows what was kept.
        CBlackMark reopened(BlackMarkMode::Mode80);
        QCOMPARE(Child<QLineEdit>(reopened, "maxLength")->text(), QStringLiteral("500"));
        QCOMPARE(Child<QLineEdit>(reopened, "printToCut")->text(), QStringLiteral("15"));
    }

    void blackMarkImpactMode()
    {
        DialogBench bench(kAddress, "[SET]\nBLMMAX=300\n");
        quorlin::Console().printerClass = 1;
        CBlackMark dialog(BlackMarkMode::Mode76);
        for (const char* name : {"setMaxWidth", "feedDirection", "backDirection", "setMaxLength", "feedToPrintStart",
                                 "feedToCut", "maxWidth", "maxLength"})
            QVERIFY2(!Child<QWidget>(dialog, name)->isEnabled(), name);
        QCOMPARE(Child<QPushButton>(dialog, "setPrintStart")->text(),
                 QStringLiteral("Print position to the black mark position"));
        Type(dialog, "cutOffset", "100"); // (300 - 100 + 45) / 0.176 steps
        bench.press(dialog, "setCutPosition");
        QTRY_COMPARE(bench.stored("/blackMark/cutPosition"), json({{"direction", 0}, {"dots", 1392}}));
        bench.press(dialog, "setPrintStart"); // (20 + 20) / 0.176 steps
        QTRY_COMPARE(bench.stored("/blackMark/printStart"), json({{"direction", 0}, {"dots", 227}}));
    }

    void blackMarkRefusesValuesOutOfRange_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("length 49") << "maxLength"
                                   << "49"
                                   << "setMaxLength"
                                   << "Please enter an integer between 50 and 500.";
        QTest::newRow("length 501") << "maxLength"
                                    << "501"
                                    << "setMaxLength"
                                    << "Please enter an integer between 50 and 500.";
        QTest::newRow("width 31") << "maxWidth"
                                  << "31"
                                  << "setCutPosition"
                                  << "Please enter an integer between 3 and 30.";
        QTest::newRow("offset 1001") << "cutOffset"
                                     << "1001"
                                     << "setPrintStart"
                                     << "Please enter an integer between 0 and 1000.";
        QTest::newRow("distance 12a") << "printToCut"
                                      << "12a"
                                      << "setMaxWidth"
                                      << "Please enter an integer.";
    }

    void blackMarkRefusesValuesOutOfRange()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, message);
        DialogBench bench(kAddress);
        CBlackMark dialog(BlackMarkMode::Mode80);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        Type(dialog, qPrintable(box), typed);
        bench.press(dialog, qPrintable(button));
        QCOMPARE(bench.messages, QStringList{message});
        QVERIFY(Child<QLineEdit>(dialog, qPrintable(box))->hasFocus());
        QTest::qWait(100);
        QCOMPARE(bench.received(), std::string());
        QCOMPARE(quorlin::test::ReadFile(bench.dir() / "Printer.ini").find("BLM"), std::string::npos);
    }

    void blackMarkTestPrintsUseTheValuesLastRead()
    {
        // A hand-edited offset far too long for its line is cut at a character boundary.
        DialogBench bench(kAddress, "[SET]\nBLMLCUT=1234567890\nBLMPRTCUT=35\n");
        CBlackMark dialog(BlackMarkMode::Mode80);
        Type(dialog, "printToCut", "99"); // typed, not read by a setting command
        bench.press(dialog, "printTicket");
        bench.press(dialog, "feedToCut");
        QTRY_COMPARE(bench.printer().Receipts().size(), std::size_t{2});
        const QString printed = bench.printedTexts().join('|');
        QVERIFY2(printed.contains(QString::fromUtf8("从此处位置开始打印,距切撕纸处 35 mm")), qPrintable(printed));
        QVERIFY2(printed.contains(QString::fromUtf8("走纸到下一个切纸位置处切纸测试")), qPrintable(printed));
        // 44 bytes of text in a block of 40: cut after the last whole character, the line end kept.
        QCOMPARE(bench.printedTexts().last(), QString::fromUtf8("           距黑标(进纸方向)处 123456789"));
        QCOMPARE(bench.received().size(), std::size_t{2 + 50 + 50 + 3 + 40 + 40 + 4});
    }

    void menuOpensTheSettingDialogs()
    {
        DialogBench bench(kAddress);
        CTrellanDlg window;
        window.show();
        for (const auto& [text, dialog] :
             {std::pair{"BlackMark", "CBlackMark"}, std::pair{"Net Settings", "CNetSetting"}}) {
            QAction* action = nullptr;
            for (QAction* a : window.findChildren<QAction*>())
                if (a->text() == QString::fromLatin1(text))
                    action = a;
            QVERIFY(action && action->isEnabled());
            QString opened;
            bool enabled = false;
            quorlin::test::OnNextModal([&](QWidget& modal) {
                opened = modal.objectName();
                if (auto* length = modal.findChild<QLineEdit*>(QStringLiteral("maxLength")))
                    enabled = length->isEnabled(); // 80 mode
            });
            action->trigger();
            QCOMPARE(opened, QString::fromLatin1(dialog));
            QCOMPARE(enabled, opened == QStringLiteral("CBlackMark"));
        }
    }

    // --- queue tickets

    void queueTemplateIsSentAndStored()
    {
        DialogBench bench(kAddress);
        LineUpDialog dialog;
        Child<QDateEdit>(dialog, "date")->setDate(QDate(2024, 3, 5));
        bench.press(dialog, "set");
        const std::string expected = quorlin::vprinter::test::QueueBlock(); // 109 bytes
        QVERIFY(bench.waitReceived(expected.size()));
        QCOMPARE(bench.received(), expected);
        QTRY_COMPARE(bench.stored("/queue/date"), json("2024-03-05"));
        QCOMPARE(bench.printer().Control("queue-ticket"), std::string("ok: ticket 1"));

        bench.press(dialog, "queueOff");
        QTRY_COMPARE(bench.stored("/queue/enabled"), json(false));
    }

    void queueLogoGoesFirstWithItsPause()
    {
        DialogBench bench(kAddress);
        LineUpDialog dialog;
        const std::string logo = quorlin::test::WriteBmp((bench.dir() / "logo.bmp").string(), 64, 32, [](int x, int) {
            return x < 32 ? quorlin::test::Rgb{0, 0, 0} : quorlin::test::Rgb{255, 255, 255};
        });
        dialog.setLogoPath(QString::fromStdString(logo));
        Type(dialog, "topic", QString::fromUtf8("请稍候"));
        Child<QComboBox>(dialog, "topicSize")->setCurrentIndex(2);
        Child<QComboBox>(dialog, "copies")->setCurrentIndex(1);
        QElapsedTimer clock;
        clock.start();
        bench.press(dialog, "set");
        QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE(bench.printer().Logos().size(), std::size_t{1});
        QTRY_COMPARE(bench.stored("/queue/copies"), json(2));
        const std::string sent = bench.received();
        QVERIFY(sent.starts_with("\x1C\x71\x01")); // FS q, one logo
        QVERIFY(sent.find(Hex("1D 21 22 1B 45 01 1B 61 01 1C 70 01 00 0A") + "\xC7\xEB\xC9\xD4\xBA\xF2") !=
                std::string::npos);
        QCOMPARE(bench.printer().Control("queue-ticket"), std::string("ok: ticket 1"));
        QVERIFY(bench.printedTexts().contains(QString::fromUtf8("请稍候")));
    }

    void queueRefusals_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("message");
        const QDate day(2024, 3, 5);
        QTest::newRow("topic of 2000 bytes")
            << "topic" << QString(2000, QLatin1Char('T')) << day << "The topic may hold at most 945 bytes.";
        QTest::newRow("year 2100") << ""
                                   << "" << QDate(2100, 1, 1) << "Queue tickets take dates from 2000 to 2099 only.";
        QTest::newRow("year 1999") << ""
                                   << "" << QDate(1999, 12, 31) << "Queue tickets take dates from 2000 to 2099 only.";
        QTest::newRow("number 12a") << "initialValue"
                                    << "12a" << day << "Please enter an integer.";
        QTest::newRow("number 0") << "initialValue"
                                  << "0" << day << "Please enter an integer between 1 and 65536.";
        QTest::newRow("logo not a picture") << "logo"
                                            << "Printer.ini" << day << "Load Bitmap Fail!";
    }

    void queueRefusals()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QFETCH(QString, message);
        DialogBench bench(kAddress);
        LineUpDialog dialog;
        Child<QDateEdit>(dialog, "date")->setDate(date);
        if (box == QStringLiteral("logo"))
            dialog.setLogoPath(QString::fromStdString((bench.dir() / typed.toStdString()).string()));
        else if (!box.isEmpty())
            Type(dialog, qPrintable(box), typed);
        bench.press(dialog, "set");
        QCOMPARE(bench.messages, QStringList{message});
        QTest::qWait(100);
        QCOMPARE(bench.received(), std::string());
    }

    // --- the two-dimensional code

    void previewDecodesToTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << "Welcome pos test";
        QTest::newRow("Chinese") << QString::fromUtf8("欢迎光临 二维码");
    }

    void previewDecodesToTheText()
    {
        QFETCH(QString, text);
        if (!HaveZbar())
            QSKIP("zbarimg (zbar-tools) is not installed");
        DialogBench bench(kAddress);
        CBarCodeDialog dialog;
        Type(dialog, "text", text);
        QVERIFY(!dialog.preview().isNull());
        const std::string bytes = quorlin::EncodeCodePage(936, text.toStdString()).value();
        QCOMPARE(DecodeRaw(dialog.preview(), bench.dir() / "preview.png"), bytes);
        QVERIFY(bench.messages.isEmpty());
        // "temp.txt" holds what the plug-in was given.
        QCOMPARE(quorlin::test::ReadFile(bench.dir() / "cache" / "temp.txt"), bytes + '\0');
    }

    void previewFollowsTheLists()
    {
        DialogBench bench(kAddress);
        CBarCodeDialog dialog;
        QCOMPARE(quorlin::ReadSettingText("QR", "Scale", ""), std::string("7"));
        const int width = dialog.preview().width();
        Child<QComboBox>(dialog, "scale")->setCurrentIndex(2); // "3"
        QCOMPARE(quorlin::ReadSettingText("QR", "Scale", ""), std::string("3"));
        QCOMPARE(dialog.preview().width() * 7, width * 3);
        Child<QComboBox>(dialog, "level")->setCurrentIndex(3);
        QCOMPARE(quorlin::ReadSettingText("QR", "ECCLevel", ""), std::string("30%"));
    }

    void qrIsPrintedAndReadBack()
    {
        if (!HaveZbar())
            QSKIP("zbarimg (zbar-tools) is not installed");
        DialogBench bench(kAddress);
        CBarCodeDialog dialog;
        Child<QCheckBox>(dialog, "cut")->click();
        bench.press(dialog, "send");
        QTRY_COMPARE(bench.printer().Receipts().size(), std::size_t{1});
        QCOMPARE(bench.decodeReceipts(), std::string("QR-Code:Welcome pos test\n"));
        QVERIFY(bench.received().starts_with(Hex("1B 40 0A 1D 28 6B 30 67 07 1D 28 6B 30 69 48")));
    }

    void withoutThePluginThereIsNoPreviewAndSendingWorks()
    {
        DialogBench bench(kAddress);
        CBarCodeDialog dialog(quorlin::commands::QrPreview(bench.dir() / "missing" / "libEnCodeQr.so"));
        Type(dialog, "text", QStringLiteral("still sent"));
        QVERIFY(dialog.preview().isNull());
        bench.press(dialog, "send");
        QVERIFY(bench.waitReceived(9 + 6 + 18 + 8));
        QVERIFY(bench.messages.isEmpty());
    }

    void qrRefusals()
    {
        DialogBench bench(kAddress);
        CBarCodeDialog dialog;
        Child<QPushButton>(dialog, "clear")->click();
        QVERIFY(!dialog.preview().isNull()); // clearing keeps the last preview
        bench.press(dialog, "send");
        QCOMPARE(bench.messages, QStringList{QStringLiteral("The input data is empty!")});
        bench.messages.clear();
        Type(dialog, "text", QString(8000, QLatin1Char('q')));
        bench.press(dialog, "send");
        QCOMPARE(bench.messages,
                 (QStringList{QStringLiteral("Can't create bitmap"),
                              QStringLiteral("A QR code of error correction level 7% holds at most 2953 bytes.")}));
        QTest::qWait(100);
        QCOMPARE(bench.received(), std::string());
    }

    // --- network and WiFi (a private keyring of with-keyring.sh)

    void addressesAreSentThenKept()
    {
        DialogBench bench(kAddress);
        CNetSetting dialog;
        Type(dialog, "ip", QStringLiteral("192.168.1.100"));
        bench.press(dialog, "setIp");
        QVERIFY(bench.waitReceived(8));
        QCOMPARE(bench.received(), Hex("1F 1B 1F 22 C0 A8 01 64"));
        QCOMPARE(quorlin::ReadSettingText("NET", "IPADDR", "none"), std::string("none")); // only "Set above" keeps

        Type(dialog, "ip", QStringLiteral("192.168.123.100"));
        Type(dialog, "mask", QStringLiteral("255.255"));
        bench.press(dialog, "setAddresses");
        QTRY_COMPARE(bench.stored("/network/mask"), json("255.255.0.0"));
        QCOMPARE(bench.stored("/network/ip"), json("192.168.123.100"));
        QCOMPARE(bench.stored("/network/gateway"), json("192.168.123.1"));
        QCOMPARE(quorlin::ReadSettingText("NET", "MASK", ""), std::string("255.255.0.0"));
        QCOMPARE(quorlin::ReadSettingText("NET", "GATE", ""), std::string("192.168.123.1"));
    }

    // A field above 255 is refused with a message that names it; nothing is sent or kept.
    void addressesAbove255AreRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("label");
        QTest::newRow("Set IP") << "ip"
                                << "setIp"
                                << "IP Address";
        QTest::newRow("Set mask") << "mask"
                                  << "setMask"
                                  << "NetMask Address";
        QTest::newRow("Set gateway") << "gateway"
                                     << "setGateway"
                                     << "GateWay Address";
        QTest::newRow("Set above, gateway") << "gateway"
                                            << "setAddresses"
                                            << "GateWay Address";
        QTest::newRow("Set All, address") << "ip"
                                          << "setAll"
                                          << "IP Address";
    }

    void addressesAbove255AreRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, button);
        QFETCH(QString, label);
        DialogBench bench(kAddress);
        CNetSetting dialog;
        Type(dialog, "ssid", QStringLiteral("Shop"));
        Child<QComboBox>(dialog, "encryption")->setCurrentIndex(0);
        Type(dialog, box.toLatin1().constData(), QStringLiteral("192.168.1.300"));
        bench.press(dialog, button.toLatin1().constData());
        QCOMPARE(bench.messages, QStringList{label + QStringLiteral(": 192.168.1.300 is no address; each of its four "
                                                                    "fields is 0 to 255.")});
        QTest::qWait(200);
        QCOMPARE(bench.received(), std::string());
        for (const char* key : {"IPADDR", "MASK", "GATE", "SSID"})
            QCOMPARE(quorlin::ReadSettingText("NET", key, "none"), std::string("none"));
    }

    void wifiPasswordStaysOutOfPrinterIniAndTheLog()
    {
        if (!std::getenv("QUORLIN_TEST_KEYRING"))
            QSKIP("needs the private keyring of with-keyring.sh");
        DialogBench bench(kAddress, "[NET]\nKEY=old secret\n");
        const auto log = bench.dir() / "logs" / "app.log";
        quorlin::logger::Start(log, false);
        {
            CNetSetting dialog;
            QCOMPARE(Child<QLineEdit>(dialog, "password")->text(), QStringLiteral("old secret")); // still offered
            QCOMPARE(Child<QLineEdit>(dialog, "password")->echoMode(), QLineEdit::Password);
            Type(dialog, "ssid", QStringLiteral("Cafe"));
            Type(dialog, "password", QStringLiteral("s3cret pass"));
            Child<QComboBox>(dialog, "encryption")->setCurrentIndex(7);
            bench.press(dialog, "setAll");
            QTRY_COMPARE(bench.stored("/wifi/ssid"), json("Cafe"));
            QCOMPARE(bench.stored("/wifi/encryption"), json(7));
            QCOMPARE(bench.received().size(), std::size_t{19 + 4 + 11}); // 19 bytes besides the two texts
        }
        quorlin::logger::Shutdown();
        const std::string ini = quorlin::test::ReadFile(bench.dir() / "Printer.ini");
        QCOMPARE(quorlin::ReadSettingText("NET", "SSID", ""), std::string("Cafe"));
        QCOMPARE(quorlin::ReadSettingInt("NET", "KEYT", 0), 7);
        QCOMPARE(ini.find("secret"), std::string::npos);
        const std::string logged = quorlin::test::ReadFile(log);
        QVERIFY2(logged.find("Cafe") != std::string::npos, logged.c_str()); // the record is there
        QCOMPARE(logged.find("s3cret"), std::string::npos);

        CNetSetting reopened; // the password comes back from the keyring
        QCOMPARE(Child<QLineEdit>(reopened, "password")->text(), QStringLiteral("s3cret pass"));
        Child<QCheckBox>(reopened, "showPassword")->click();
        QCOMPARE(Child<QLineEdit>(reopened, "password")->echoMode(), QLineEdit::Normal);
    }

    void wifiCommandsAndLimits()
    {
        DialogBench bench(kAddress);
        CNetSetting dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* command = Child<QComboBox>(dialog, "command");
        command->setCurrentIndex(2); // "AT+SIP=0"
        bench.press(dialog, "sendCommand");
        QVERIFY(bench.waitReceived(17));
        QCOMPARE(bench.received(), Hex("1F 1B 1F 00 00 01 AA 22 41 54 2B 53 49 50 3D 30 22"));
        command->lineEdit()->clear();
        QTest::keyClicks(command->lineEdit(), QStringLiteral("  at+x "));
        QCOMPARE(command->currentText(), QStringLiteral("  AT+X "));
        bench.press(dialog, "sendCommand");
        QTRY_COMPARE(bench.stored("/wifi/moduleCommands"), json({"AT+SIP=0", "AT+X"}));

        const std::size_t sent = bench.received().size();
        command->lineEdit()->setText(QStringLiteral(" ab "));
        bench.press(dialog, "sendCommand");
        Type(dialog, "password", QStringLiteral("pw"));
        Type(dialog, "ssid", QString(2000, QLatin1Char('S')));
        bench.press(dialog, "setWifi");
        QCOMPARE(bench.messages,
                 (QStringList{QStringLiteral("Input cmd is too short!"),
                              QStringLiteral("The SSID and the password together may hold at most 1017 bytes.")}));
        QVERIFY(Child<QLineEdit>(dialog, "ssid")->hasFocus());
        QTest::qWait(100);
        QCOMPARE(bench.received().size(), sent);
        QCOMPARE(quorlin::ReadSettingText("NET", "SSID", "none"), std::string("none"));
    }

    void wifiWithoutAPasswordIsSentOnlyWhenConfirmed_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("length"); // of the block sent with the empty password
        QTest::newRow("Set WiFi") << "setWifi" << 4 + 1 + 4 + 1 + 1;
        QTest::newRow("Set All") << "setAll" << 4 + 12 + 1 + 4 + 1 + 1;
    }

    // Sent as it stands, an empty password leaves the printer's WiFi with an empty key.
    void wifiWithoutAPasswordIsSentOnlyWhenConfirmed()
    {
        QFETCH(QString, button);
        QFETCH(int, length);
        DialogBench bench(kAddress);
        CNetSetting dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        Type(dialog, "ssid", QStringLiteral("Cafe"));
        Type(dialog, "password", QString());
        Child<QComboBox>(dialog, "encryption")->setCurrentIndex(6); // WPA2_AES_PSK
        {
            Answers no(false);
            bench.press(dialog, qPrintable(button));
            QCOMPARE(no.asked.size(), 1);
            QVERIFY2(no.asked[0].startsWith(
                         QStringLiteral("The WiFi password is empty, but the encryption WPA2_AES_PSK needs one")),
                     qPrintable(no.asked[0]));
            QVERIFY(Child<QLineEdit>(dialog, "password")->hasFocus());
            QTest::qWait(100);
            QCOMPARE(bench.received(), std::string());
            QCOMPARE(quorlin::ReadSettingText("NET", "SSID", "none"), std::string("none"));
        }
        {
            Answers yes(true);
            bench.press(dialog, qPrintable(button));
            QCOMPARE(yes.asked.size(), 1);
            QVERIFY(bench.waitReceived(static_cast<std::size_t>(length)));
            QVERIFY(bench.received().ends_with(std::string("Cafe") + '\0' + '\0'));
        }
        // No encryption: an empty password is what the printer needs, and nothing is asked.
        Child<QComboBox>(dialog, "encryption")->setCurrentIndex(0);
        Answers none(false);
        bench.press(dialog, qPrintable(button));
        QVERIFY(bench.waitReceived(static_cast<std::size_t>(2 * length)));
        QCOMPARE(none.asked, QStringList());
        QVERIFY(bench.messages.isEmpty());
    }

    // Without a desktop keyring (the run of this test outside with-keyring.sh): the password goes
    // to the printer, and the dialog says that it could not be kept.
    void wifiPasswordNoKeyringTookIsTold()
    {
        if (std::getenv("QUORLIN_TEST_KEYRING"))
            QSKIP("needs a session without a keyring");
        DialogBench bench(kNoKeyringAddress);
        CNetSetting dialog;
        Type(dialog, "ssid", QStringLiteral("Cafe"));
        Type(dialog, "password", QStringLiteral("s3cret"));
        bench.press(dialog, "setWifi");
        QVERIFY(bench.waitReceived(4 + 1 + 4 + 1 + 6 + 1));
        QCOMPARE(bench.messages,
                 QStringList{QStringLiteral("The WiFi password went to the printer, but this computer could not keep "
                                            "it (no desktop keyring answers): type it again next time.")});
        QCOMPARE(quorlin::ReadSettingText("NET", "SSID", ""), std::string("Cafe"));
        CNetSetting reopened;
        QCOMPARE(Child<QLineEdit>(reopened, "password")->text(), QString());
    }

    // --- what the tool keeps of the settings

    void settingsAreKeptOnlyWhenThePrinterTookThem_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::newRow("P58 DIP switches") << "P58 DIP"
                                          << "set"
                                          << "SET"
                                          << "P58SW";
        QTest::newRow("P76E DIP switches") << "P76E DIP"
                                           << "set"
                                           << "SET"
                                           << "P76ESW";
        QTest::newRow("black-mark ticket length") << "black mark"
                                                  << "setMaxLength"
                                                  << "SET"
                                                  << "BLMMAX";
        QTest::newRow("black-mark mark width") << "black mark"
                                               << "setMaxWidth"
                                               << "SET"
                                               << "BLMWITCH";
        QTest::newRow("black-mark cutting position") << "black mark"
                                                     << "setCutPosition"
                                                     << "SET"
                                                     << "BLMLCUT";
        QTest::newRow("black-mark print start") << "black mark"
                                                << "setPrintStart"
                                                << "SET"
                                                << "BLMPRTCUT";
        QTest::newRow("network addresses") << "net"
                                           << "setAddresses"
                                           << "NET"
                                           << "IPADDR";
        QTest::newRow("WiFi") << "net"
                              << "setWifi"
                              << "NET"
                              << "SSID";
        QTest::newRow("Set All") << "net"
                                 << "setAll"
                                 << "NET"
                                 << "GATE";
    }

    // A printer that was not reached keeps its old value, and so does the tool; a settings file
    // that cannot be written is told, while the printer has the new value.
    void settingsAreKeptOnlyWhenThePrinterTookThem()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, button);
        QFETCH(QString, section);
        QFETCH(QString, key);
        DialogBench bench(kAddress);
        const auto ini = bench.dir() / "Printer.ini";
        const std::string before = quorlin::test::ReadFile(ini);
        const auto opened = OpenSettingDialog(dialog);

        PointLinkAt(bench, quorlin::test::kNowhereAddress);
        bench.press(*opened, qPrintable(button));
        QCOMPARE(bench.received(), std::string());
        QCOMPARE(quorlin::test::ReadFile(ini), before);
        QCOMPARE(bench.messages, QStringList());

        PointLinkAt(bench, kAddress);
        bench.press(*opened, qPrintable(button));
        QVERIFY(bench.waitReceived(1));
        QVERIFY(quorlin::HasSetting(section.toStdString(), key.toStdString()));
        QCOMPARE(bench.messages, QStringList());

        // A Printer.ini the tool will not write over (a folder): said after the send.
        std::filesystem::remove(ini);
        std::filesystem::create_directory(ini);
        const std::size_t sent = bench.received().size();
        bench.press(*opened, qPrintable(button));
        QVERIFY(bench.waitReceived(sent + 1));
        QCOMPARE(bench.messages,
                 QStringList{QStringLiteral("Cannot write the file %1. The printer has the new setting; this "
                                            "computer still keeps the old one.")
                                 .arg(QString::fromStdString(ini.string()))});
    }

    void settingTextsKeepToOneByteCodePages()
    {
        DialogBench bench(kAddress);
        quorlin::Console().inputCodePage = 1200; // UTF-16: the texts go out in code page 936
        BluetoothSetting bluetooth;
        Type(bluetooth, "name", QString::fromUtf8("打印机"));
        bench.press(bluetooth, "set");
        const std::string name = "AT+NAME" + quorlin::EncodeCodePage(936, "打印机").value() + "\r\n";
        QVERIFY(bench.waitReceived(8 + name.size()));
        QVERIFY(bench.received().find(name) != std::string::npos);
        const std::string note = "Texts in setting commands go out in code page 936: the input code page 1200";
        QVERIFY2(DialogBench::status().find(note) != std::string::npos, DialogBench::status().c_str());
        bench.press(bluetooth, "set"); // said once
        QCOMPARE(DialogBench::status().find(note), std::string::npos);

        // A character the code page lacks is refused with its position, and nothing goes out.
        quorlin::Console().inputCodePage = 1252;
        CNetSetting net;
        net.show();
        QVERIFY(QTest::qWaitForWindowActive(&net));
        Type(net, "ssid", QString::fromUtf8("Café 咖啡"));
        Type(net, "password", QStringLiteral("pw"));
        const std::size_t sent = bench.received().size();
        bench.press(net, "setWifi");
        QCOMPARE(bench.messages,
                 QStringList{QString::fromUtf8("SSID: the character \"咖\" at position 6 is not in code page 1252.")});
        QVERIFY(Child<QLineEdit>(net, "ssid")->hasFocus());
        QTest::qWait(100);
        QCOMPARE(bench.received().size(), sent);
    }

    // --- Bluetooth

    void bluetoothBlockAndItsRefusals()
    {
        DialogBench bench(kAddress, "[SET]\nBtName=Till 3\nBtPinKey=1234\n");
        BluetoothSetting dialog;
        QCOMPARE(Child<QLineEdit>(dialog, "pin")->echoMode(), QLineEdit::Password);
        Child<QCheckBox>(dialog, "showPin")->click();
        QCOMPARE(Child<QLineEdit>(dialog, "pin")->echoMode(), QLineEdit::Normal);
        bench.press(dialog, "set");
        QTRY_COMPARE(bench.stored("/bluetooth"), json({{"name", "Till 3"}, {"pin", "1234"}, {"userCommand", ""}}));
        QVERIFY(bench.messages.isEmpty());
        // Nothing is kept: the stored name and PIN stay as they were.
        QCOMPARE(quorlin::ReadSettingText("SET", "BtName", ""), std::string("Till 3"));

        Type(dialog, "pin", QStringLiteral("12a4"));
        const std::size_t before = bench.received().size();
        bench.press(dialog, "set");
        QCOMPARE(bench.messages, QStringList{QStringLiteral("The PIN may hold digits only.")});
        QTest::qWait(100);
        QCOMPARE(bench.received().size(), before);

        // Every box unticked: only the frame of the block.
        bench.messages.clear();
        for (const char* box : {"sendName", "sendPin"})
            Child<QCheckBox>(dialog, box)->click();
        bench.press(dialog, "set");
        QVERIFY(bench.waitReceived(before + 14));
        QCOMPARE(bench.received().substr(before), Hex("1F 1B 1F 62 74 73 0D 0A 0D 0A 0D 0A 00 00"));
    }

    void nothingClipped_data() { quorlin::test::AddLanguageRows(); }

    void nothingClipped()
    {
        QFETCH(QString, language);
        DialogBench bench(kAddress);
        const QString suffix = quorlin::test::SwitchLanguage(language);
        QVERIFY(!suffix.isEmpty());
        CBlackMark blackMark(BlackMarkMode::Mode80);
        LineUpDialog queue;
        CBarCodeDialog qr;
        BluetoothSetting bluetooth;
        CNetSetting net;
        for (QDialog* dialog : std::initializer_list<QDialog*>{&blackMark, &queue, &qr, &bluetooth, &net}) {
            QCOMPARE(quorlin::test::ShowForLooking(*dialog, suffix), QStringList());
        }
    }
};

QTEST_MAIN(TestSettingDialogs)
#include "tst_SettingDialogs.moc"
