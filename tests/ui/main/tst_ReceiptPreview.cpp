// The main window's Preview: the composer's bytes drawn as a receipt in a window of its own that
// follows the editing, with the commands listed; nothing reaches the printer.
#include "LanguageLibrary.h"
#include "PrinterEnds.h"

#include "console/ConsoleState.h"
#include "console/Translate.h"
#include "support/TempDir.h"
#include "ui/main/CDropEdit.h"
#include "ui/main/CTrellanDlg.h"
#include "ui/common/InfoBox.h"
#include "ui/main/ReceiptPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

using quorlin::test::TcpPrinter;

class TestReceiptPreview : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<quorlin::test::TempDir> m_dir;
    std::unique_ptr<quorlin::test::ScopedEnv> m_config;
    std::unique_ptr<TcpPrinter> m_printer;
    std::unique_ptr<CTrellanDlg> m_window;
    QStringList m_messages;

    template <typename T> static T* child(QWidget& w, const char* name)
    {
        T* found = w.findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    CDropEdit* composer() { return child<CDropEdit>(*m_window, "composer"); }

    // Opens the preview from the main window's button.
    ReceiptPreview* openPreview()
    {
        child<QPushButton>(*m_window, "preview")->click();
        auto* preview = child<ReceiptPreview>(*m_window, "receiptPreview");
        if (!preview->isVisible())
            qFatal("the preview did not open");
        return preview;
    }

    static QStringList commands(ReceiptPreview& p)
    {
        QStringList lines;
        const auto* list = child<QListWidget>(p, "commands");
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    static QString summary(ReceiptPreview& p) { return child<QLabel>(p, "summary")->text(); }
    static QPixmap picture(ReceiptPreview& p) { return child<QLabel>(p, "picture")->pixmap(); }

private slots:
    void initTestCase()
    {
        QCOMPARE(quorlin::test::LoadLanguageLibrary(), 0);
        quorlin::ui::SetInfoBoxObserver([this](const QString& text) { m_messages << text; });
    }

    void init()
    {
        m_dir = std::make_unique<quorlin::test::TempDir>();
        m_config = std::make_unique<quorlin::test::ScopedEnv>("QUORLIN_CONFIG_DIR", m_dir->path().string());
        // A printer of the test's own: whatever the preview does must not reach it.
        m_printer = std::make_unique<TcpPrinter>("127.61.9.1");
        quorlin::test::WriteFile(m_dir->path() / "Printer.ini", "[Language Select]\nLanguage=0\n[Printer Set]\n"
                                                                "Port Select=3\nPrinter Select=2\n"
                                                                "[Printer Address]\nIP=127.61.9.1\n");
        quorlin::Console().inputCodePage = 936;
        m_window = std::make_unique<CTrellanDlg>();
        m_window->show();
        m_messages.clear();
    }

    void cleanup()
    {
        QCOMPARE(m_printer->drain(), QByteArray());
        QVERIFY(m_messages.isEmpty());
        m_window.reset();
        m_printer.reset();
        m_config.reset();
        m_dir.reset();
    }

    void typingUpdatesThePreview()
    {
        ReceiptPreview* p = openPreview();
        QTest::keyClicks(composer(), QStringLiteral("Total 12.50 "));
        // keyClicks types Latin-1 only; the character comes as an input method would give it.
        QTest::sendKeyEvent(QTest::Click, composer(), Qt::Key_unknown, QString::fromUtf8("元"), Qt::NoModifier);
        QTRY_VERIFY(commands(*p).contains(QString::fromUtf8("\"Total 12.50 元\"")));
        QVERIFY(summary(*p).contains(QStringLiteral("1 receipt")));
        QCOMPARE(picture(*p).width(), 576);
        const int oneLine = picture(*p).height();

        QTest::keyClick(composer(), Qt::Key_Return);
        QTest::keyClicks(composer(), QStringLiteral("Thanks"));
        QTRY_VERIFY(commands(*p).contains(QStringLiteral("\"Thanks\"")));
        QVERIFY(commands(*p).contains(QStringLiteral("LF")));
        QVERIFY(picture(*p).height() > oneLine); // a second line of paper

        child<QComboBox>(*p, "paper")->setCurrentIndex(0);
        QTRY_COMPARE(picture(*p).width(), 384);

        // Closing and opening again shows the same window, caught up with the composer.
        p->close();
        composer()->setPlainText(QStringLiteral("Edited while closed"));
        QCOMPARE(openPreview(), p);
        QTRY_VERIFY(commands(*p).contains(QStringLiteral("\"Edited while closed\"")));
        composer()->clear();
        QTRY_COMPARE(summary(*p), QStringLiteral("The input data is empty!"));
        QVERIFY(commands(*p).isEmpty());
    }

    void hexListsUnknownCommands()
    {
        ReceiptPreview* p = openPreview();
        child<QCheckBox>(*m_window, "hex")->click();
        QTest::keyClicks(composer(), QStringLiteral("1B 99 41 0A 1B 45 01 42 0A 1B 4C 1D 56 00"));
        QTRY_VERIFY(commands(*p).contains(QStringLiteral("GS V cut")));
        const QStringList lines = commands(*p);
        QVERIFY2(lines.contains(QStringLiteral("unknown ESC 99")), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains(QStringLiteral("ESC E bold on")));
        // Page mode is drawn: listed by name, with no note that it was left out.
        QVERIFY2(lines.contains(QStringLiteral("ESC L page mode")), qPrintable(lines.join('\n')));
        QVERIFY2(lines.filter(QStringLiteral(" — ")).isEmpty(), qPrintable(lines.join('\n')));
        QVERIFY(summary(*p).contains(QStringLiteral("1 cut")));

        composer()->setPlainText(QStringLiteral("1B ZZ"));
        QTRY_COMPARE(summary(*p), QStringLiteral("Hexadecimal character input Error!"));
        QVERIFY(commands(*p).isEmpty());
        QVERIFY(picture(*p).isNull());
    }

    void longTextIsDrawnOffTheWindowThread()
    {
        ReceiptPreview* p = openPreview();
        QString text;
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("Line %1 of a long composer text\n").arg(i);
        composer()->setPlainText(text);
        // Seen from the window's event loop while the picture is being drawn: the drawing runs
        // elsewhere.
        QTRY_VERIFY(p->drawing());
        QTRY_VERIFY_WITH_TIMEOUT(summary(*p).contains(QStringLiteral("the preview stops after")), 120000);
        // 4 m of paper and the bands of its cut marks, not the 12 m the text would take.
        QVERIFY(picture(*p).height() < 33000);
    }
};

QTEST_MAIN(TestReceiptPreview)
#include "tst_ReceiptPreview.moc"
