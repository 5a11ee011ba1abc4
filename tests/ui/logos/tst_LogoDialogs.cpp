// The logo and raster dialogs driven against the virtual printer: the bytes each button sends,
// the refusals that send nothing, what the printer stores and prints, and the preview showing
// exactly the dots that go out.
#include "DialogBench.h"
#include "FileDialogAnswer.h"
#include "LanguageLibrary.h"
#include "support/Hex.h"

#include "Bitmap.h"
#include "TestPictures.h"
#include "console/ConsoleState.h"
#include "console/Translate.h"
#include "link/PrinterLink.h"
#include "link/TcpConnection.h"
#include "support/RunCtl.h"
#include "support/TempDir.h"
#include "ui/logos/CDlg1d76.h"
#include "ui/logos/CDlgMultFlashDown.h"
#include "ui/logos/CDlgNvlogo2.h"
#include "ui/logos/CLogoDialog.h"
#include "ui/logos/LogoDialogParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <sstream>

using quorlin::test::Child;
using quorlin::test::Click;
using quorlin::test::DialogBench;
using quorlin::test::Rgb;
using quorlin::test::WriteBmp;

namespace {

constexpr const char* kAddress = "127.61.14.1";

using quorlin::test::Hex;

const std::string kFeed = Hex("0A 0A 0A 0A 0A 0A 00");
const std::string kCut = Hex("1D 56 01 00 0A 0A 00");

// A checked pattern in pure black and white: every reduction keeps its dots.
Rgb Pattern(int x, int y)
{
    return (x / 10 + y / 10) % 2 == 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

// The gray threshold at 121/122, pure blue white and pure red black, then white.
Rgb Thresholds(int x, int)
{
    const Rgb colours[] = {{121, 121, 121}, {122, 122, 122}, {0, 0, 255}, {255, 0, 0}};
    return x < 4 ? colours[x] : Rgb{255, 255, 255};
}

QString Picture(const quorlin::test::TempDir& dir, const char* name, int w, int h,
                Rgb (*colour)(int, int) = quorlin::test::Black)
{
    return QString::fromStdString(WriteBmp((dir / name).string(), w, h, colour));
}

QString Status(QWidget& dialog)
{
    return Child<QLineEdit>(dialog, "status")->text();
}

// The dots of the preview, each printed as scale x scale dots, that differ from the printer's at
// (left, top); -1 when the preview is empty or the printed picture is too small to hold it.
int DotsDiffering(const QImage& preview, const quorlin::vprinter::Bitmap& printed, int left, int top, int scale = 1)
{
    if (preview.isNull() || left + preview.width() * scale > printed.width ||
        top + preview.height() * scale > printed.height)
        return -1;
    int wrong = 0;
    for (int y = 0; y < preview.height() * scale; ++y)
        for (int x = 0; x < preview.width() * scale; ++x)
            wrong += (preview.pixelIndex(x / scale, y / scale) == 1) != printed.Get(left + x, top + y);
    return wrong;
}

// Answers the next file dialog: keeps its title, folder and filters, then picks `path` or, when
// it is empty, cancels.
struct FileDialogSeen {
    QString title;
    QString folder;
    QStringList filters;
};
void AnswerFileDialog(FileDialogSeen& seen, const QString& path)
{
    quorlin::test::AnswerFileDialog(path, [&seen](QFileDialog& dialog) {
        seen = {dialog.windowTitle(), dialog.directory().absolutePath(), dialog.nameFilters()};
    });
}

const QImage& PreviewDots(QWidget& dialog)
{
    return Child<quorlin::ui::PicturePreview>(dialog, "picturePreview")->printedImage();
}

// The filters of the picture dialogs' file dialog: every format the decoders read first.
QStringList PictureFilters()
{
    return {QStringLiteral("Picture Files (*.bmp *.dib *.ico *.tga *.pcx *.wbmp *.gif *.jpg *.jpeg *.jpe *.jfif *.png "
                           "*.tif *.tiff *.jp2 *.j2k *.jpf *.jpx *.mng)"),
            QStringLiteral("Bmp Files(*.bmp)"), QStringLiteral("All Files(*)")};
}

// Where a control sits in its window, and its size.
QRect PlaceIn(QWidget& window, const char* name)
{
    const QWidget* control = Child<QWidget>(window, name);
    return QRect(control->mapTo(&window, QPoint(0, 0)), control->size());
}

} // namespace

class TestLogoDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(quorlin::test::LoadLanguageLibrary(), 0); }

    void init()
    {
        quorlin::Translate_SetLang(quorlin::kTranslateAppKey, "");
        quorlin::ui::CurrentLogoPath().clear();
    }

    void logoPrintSendsTheSizeAndTheCutBlocks_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QByteArray>("expected");
        const auto print = [](const char* m) {
            return Hex(std::string("1B 40 1B 61 01 1D 54 1C 70 01 ") + m + " 1B 40 00");
        };
        QTest::newRow("double height, no cut") << 2 << false << QByteArray::fromStdString(print("32") + kFeed);
        QTest::newRow("original, cut") << 0 << true << QByteArray::fromStdString(print("30") + kFeed + kCut);
        QTest::newRow("both, cut") << 3 << true << QByteArray::fromStdString(print("33") + kFeed + kCut);
    }

    void logoPrintSendsTheSizeAndTheCutBlocks()
    {
        QFETCH(int, size);
        QFETCH(bool, cut);
        QFETCH(QByteArray, expected);
        DialogBench bench(kAddress);
        CLogoDialog dialog;
        QCOMPARE(Status(dialog), QStringLiteral("Status Bar: Real-time display of bitmap print status!"));
        const char* sizes[] = {"originalSize", "doubleWidth", "doubleHeight", "doubleBoth"};
        Child<QRadioButton>(dialog, sizes[size])->setChecked(true);
        Child<QCheckBox>(dialog, "cutPaper")->setChecked(cut);
        bench.press(dialog, "printLogo");
        QVERIFY(bench.waitReceived(expected.size()));
        QCOMPARE(QByteArray::fromStdString(bench.received()), expected);
        QCOMPARE(Status(dialog), QStringLiteral("Print Bitmap command send successful"));
    }

    void logoDownloadStoresThePictureAndPrintsItsDots()
    {
        DialogBench bench(kAddress);
        quorlin::test::TempDir dir;
        CLogoDialog dialog;
        // Nothing opened: nothing sent.
        bench.press(dialog, "downLogo");
        QCOMPARE(bench.messages, QStringList{QStringLiteral("Please open the bitmap!")});
        QCOMPARE(Status(dialog), QStringLiteral("Please open the bitmap!"));
        QVERIFY(bench.received().empty());

        // 800 x 200 goes down to 576 x 144.
        dialog.openPicture(Picture(dir, "wide.bmp", 800, 200));
        QCOMPARE(Status(dialog), QString::fromUtf8("BMP: %1  Width：800  Height：200  Size(bytes)：20800")
                                     .arg(quorlin::ui::CurrentLogoPath()));
        bench.press(dialog, "downLogo");
        QVERIFY(bench.waitReceived(7 + 72 * 18 * 8));
        QCOMPARE(bench.received().substr(0, 7), Hex("1C 71 01 48 00 12 00"));
        QCOMPARE(bench.printer().Logos().size(), std::size_t{1});
        QCOMPARE(bench.printer().Logos()[0].width, 576);
        QCOMPARE(bench.printer().Logos()[0].height, 144);

        // A pattern: the receipt shows exactly the preview's dots, centred.
        dialog.openPicture(Picture(dir, "pattern.bmp", 200, 100, Pattern));
        bench.press(dialog, "downLogo");
        bench.press(dialog, "printLogo");
        QTRY_COMPARE(bench.printer().Receipts().size(), std::size_t{1});
        QCOMPARE(PreviewDots(dialog).size(), QSize(200, 100));
        QCOMPARE(DotsDiffering(PreviewDots(dialog), bench.printer().Receipts()[0].image, (576 - 200) / 2, 0), 0);

        // The path outlives the dialog: the NV graphics dialog shows the same picture.
        CDlgNvlogo2 other;
        QCOMPARE(PreviewDots(other).size(), QSize(200, 100));
    }

    void logoClearAndAFileThatIsNoPicture()
    {
        DialogBench bench(kAddress);
        quorlin::test::TempDir dir;
        CLogoDialog dialog;
        bench.press(dialog, "clearLogo");
        const std::string clear = Hex("1C 71 01 01 00 01 00 00 00 00 00 00 00 00 00");
        QVERIFY(bench.waitReceived(clear.size()));
        QCOMPARE(bench.received(), clear);
        QCOMPARE(Status(dialog), QStringLiteral("Clear success!"));

        // A folder and a cut-short file: refused at opening, and the download sends nothing.
        for (const QString& bad :
             {QString::fromStdString(dir.path().string()), QString::fromStdString((dir / "short.bmp").string())}) {
            quorlin::test::WriteFile(dir / "short.bmp", Hex("42 4D 36 00"));
            bench.messages.clear();
            dialog.openPicture(bad);
            QCOMPARE(bench.messages, QStringList{QStringLiteral("Load Bitmap Fail!")});
            bench.press(dialog, "downLogo");
            QCOMPARE(bench.messages.size(), 2);
            QCOMPARE(bench.received(), clear);
        }
    }

    void sendFailuresShowInTheStatusLine()
    {
        DialogBench bench(kAddress);
        // A loopback address where nothing listens.
        bench.runner().post([] {
            quorlin::PortConfig config;
            config.kind = quorlin::PortKind::NET;
            config.printerAddress = quorlin::ParseIpv4(quorlin::test::kNowhereAddress).value_or(0);
            quorlin::Link().Configure(config);
        });
        CLogoDialog logo;
        bench.press(logo, "clearLogo");
        QCOMPARE(Status(logo), QStringLiteral("Clear failure!"));
        // No feed or cut after a print command that failed: the link's report stays.
        bench.press(logo, "printLogo");
        QVERIFY(Status(logo) != QStringLiteral("Print Bitmap command send successful"));
        QCOMPARE(Status(logo), QString::fromStdString(DialogBench::status()));
        QVERIFY(Child<QPushButton>(logo, "printLogo")->isEnabled());
    }

    void nvKeyCodesOutOfRangeAreRefusedButDeleted_data()
    {
        QTest::addColumn<int>("kc1");
        QTest::addColumn<QByteArray>("deleted");
        QTest::newRow("31") << 31 << QByteArray::fromStdString(Hex("1D 28 4C 04 00 30 42 1F 20"));
        QTest::newRow("127") << 127 << QByteArray::fromStdString(Hex("1D 28 4C 04 00 30 42 7F 20"));
        QTest::newRow("288") << 288 << QByteArray::fromStdString(Hex("1D 28 4C 04 00 30 42 20 20"));
    }

    void nvKeyCodesOutOfRangeAreRefusedButDeleted()
    {
        QFETCH(int, kc1);
        QFETCH(QByteArray, deleted);
        DialogBench bench(kAddress);
        quorlin::test::TempDir dir;
        CDlgNvlogo2 dialog;
        dialog.openPicture(Picture(dir, "a.bmp", 16, 8));
        Child<QLineEdit>(dialog, "kc1")->setText(QString::number(kc1));
        const QString refusal = QString::fromUtf8("kc1 must be >=32，and <127");
        for (const char* button : {"downLogo", "printLogo"}) {
            bench.messages.clear();
            bench.press(dialog, button);
            QCOMPARE(bench.messages, QStringList{refusal});
            QCOMPARE(Status(dialog), refusal);
        }
        QVERIFY(bench.received().empty());
        bench.press(dialog, "clearLogo");
        QVERIFY(bench.waitReceived(deleted.size()));
        QCOMPARE(QByteArray::fromStdString(bench.received()), deleted);
        QCOMPARE(Status(dialog), QStringLiteral("Clear success!"));
    }

    void nvDefinesPrintsAndDeletes()
    {
        DialogBench bench(kAddress);
        quorlin::test::TempDir dir;
        CDlgNvlogo2 dialog;
        // Open Logo starts in the sample folder.
        FileDialogSeen seen;
        AnswerFileDialog(seen, Picture(dir, "600x800.bmp", 600, 800));
        Click(dialog, "openLogo");
        QCOMPARE(seen.folder, QDir(quorlin::ui::SampleFolder()).absolutePath());
        // 75 x 800 data bytes and 16 of header: sent.
        QVERIFY(Status(dialog).endsWith(QString::fromUtf8("Size(bytes)：60600,Max size is 32k bytes")));
        bench.press(dialog, "downLogo");
        QVERIFY(bench.waitReceived(60016));
        QCOMPARE(bench.received().substr(0, 16), Hex("1D 28 4C 6B EA 30 43 30 20 20 01 58 02 20 03 31"));
        // 80 x 832 data bytes: refused in a box only.
        dialog.openPicture(Picture(dir, "640x832.bmp", 640, 832));
        const QString before = Status(dialog);
        bench.press(dialog, "downLogo");
        QCOMPARE(bench.messages.last(), QStringLiteral("The image is too large, Unable to download"));
        QCOMPARE(Status(dialog), before);
        QCOMPARE(bench.received().size(), std::size_t{60016});

        // A pattern under A B, printed double width and height: the receipt shows the preview's
        // dots, doubled.
        const std::size_t start = bench.received().size();
        dialog.openPicture(Picture(dir, "pattern.bmp", 120, 40, Pattern));
        Child<QLineEdit>(dialog, "kc1")->setText(QStringLiteral("65"));
        Child<QLineEdit>(dialog, "kc2")->setText(QStringLiteral("66"));
        bench.press(dialog, "downLogo");
        Child<QRadioButton>(dialog, "doubleBoth")->setChecked(true);
        bench.press(dialog, "printLogo");
        const std::string print = Hex("1B 40 1B 61 01 1D 54 1D 28 4C 06 00 30 45 41 42 02 02") + kFeed + kCut;
        QVERIFY(bench.waitReceived(start + 16 + 15 * 40 + print.size()));
        QCOMPARE(bench.received().substr(bench.received().size() - print.size()), print);
        QTRY_COMPARE(bench.printer().Receipts().size(), std::size_t{1});
        QCOMPARE(DotsDiffering(PreviewDots(dialog), bench.printer().Receipts()[0].image, (576 - 240) / 2, 0, 2), 0);

        bench.press(dialog, "clearAllLogo");
        const std::string all = Hex("1D 28 4C 05 00 30 41 43 4C 52");
        QTRY_COMPARE(bench.received().substr(bench.received().size() - all.size()), all);
    }

    void rasterRefusals_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("width"); // of the picture opened, 0 for none
        QTest::addColumn<QString>("message");
        QTest::newRow("no width, no picture") << -1 << 0 << "Please Select Printer's PrintWidth!";
        QTest::newRow("no picture") << 0 << 0 << "Please open the bitmap!";
        QTest::newRow("383 dots for 384") << 0 << 383 << "Bitmap's width is lower than Printer`s PrintWidth!";
        QTest::newRow("576 dots for 640") << 3 << 576 << "Bitmap's width is lower than Printer`s PrintWidth!";
    }

    void rasterRefusals()
    {
        QFETCH(int, entry);
        QFETCH(int, width);
        QFETCH(QString, message);
        DialogBench bench(kAddress);
        quorlin::test::TempDir dir;
        CDlg1d76 dialog;
        QCOMPARE(Child<QComboBox>(dialog, "printWidth")->currentIndex(), -1);
        Child<QComboBox>(dialog, "printWidth")->setCurrentIndex(entry);
        if (width > 0)
            dialog.openPicture(Picture(dir, "a.bmp", width, 10));
        bench.press(dialog, "printLogo");
        QCOMPARE(bench.messages, QStringList{message});
        QCOMPARE(Status(dialog), message);
        QVERIFY(bench.received().empty());
    }

    void rasterSendsThePictureAtItsFullWidth_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("384 x 100") << 0 << "384x100" << 4808
                                   << QByteArray::fromStdString(Hex("1D 76 30 00 30 00 64 00 FF"));
        QTest::newRow("1000 x 10 on 576")
            << 2 << "1000x10" << 8 + 125 * 10 << QByteArray::fromStdString(Hex("1D 76 30 00 7D 00 0A 00"));
        QTest::newRow("thresholds") << 0 << "threshold" << 8 + 48
                                    << QByteArray::fromStdString(Hex("1D 76 30 00 30 00 01 00 90 00"));
    }

    void rasterSendsThePictureAtItsFullWidth()
    {
        QFETCH(int, entry);
        QFETCH(QString, picture);
        QFETCH(int, size);
        QFETCH(QByteArray, start);
        DialogBench bench(kAddress);
        quorlin::test::TempDir dir;
        const QString files[] = {Picture(dir, "384x100.bmp", 384, 100), Picture(dir, "1000x10.bmp", 1000, 10),
                                 Picture(dir, "threshold.bmp", 384, 1, Thresholds)};
        CDlg1d76 dialog;
        Child<QComboBox>(dialog, "printWidth")->setCurrentIndex(entry);
        for (const QString& file : files)
            if (file.contains(picture))
                dialog.openPicture(file);
        bench.press(dialog, "printLogo");
        QVERIFY(bench.waitReceived(size));
        const std::string sent = bench.received();
        QCOMPARE(sent.size(), std::size_t(size));
        QCOMPARE(QByteArray::fromStdString(sent.substr(0, start.size())), start);
        // The printer's paper shows exactly the preview's dots, as far as the paper is wide.
        const quorlin::vprinter::Bitmap paper = bench.printer().CurrentPaper();
        const QImage& dots = PreviewDots(dialog);
        QCOMPARE(DotsDiffering(dots.copy(0, 0, std::min(dots.width(), paper.width), dots.height()), paper, 0, 0), 0);
    }

    void multipleLogosSkipEmptySlots()
    {
        DialogBench bench(kAddress);
        quorlin::test::TempDir dir;
        CDlgMultFlashDown dialog;
        bench.press(dialog, "download");
        QCOMPARE(bench.messages, QStringList{QStringLiteral("Please select a picture!")});
        QVERIFY(bench.received().empty());

        Child<QLineEdit>(dialog, "slot2")->setText(QStringLiteral(" %1 ").arg(Picture(dir, "two.bmp", 16, 8)));
        // Slot 5 chosen in the file dialog; slot 3's browse cancelled, which empties it.
        FileDialogSeen seen;
        AnswerFileDialog(seen, Picture(dir, "five.bmp", 8, 8));
        Click(dialog, "browse5");
        QCOMPARE(Child<QLineEdit>(dialog, "slot5")->text(), dir.path().string().c_str() + QStringLiteral("/five.bmp"));
        QCOMPARE(seen.title, QStringLiteral("Open File"));
        QCOMPARE(seen.filters, PictureFilters());
        Child<QLineEdit>(dialog, "slot3")->setText(Picture(dir, "three.bmp", 8, 8));
        AnswerFileDialog(seen, QString());
        Click(dialog, "browse3");
        QCOMPARE(Child<QLineEdit>(dialog, "slot3")->text(), QString());
        bench.press(dialog, "download");
        std::string expected = Hex("1C 71 02 02 00 01 00") + std::string(16, '\xFF') + Hex("01 00 01 00");
        expected += std::string(8, '\xFF');
        QVERIFY(bench.waitReceived(expected.size()));
        QCOMPARE(bench.received(), expected);
        QCOMPARE(bench.messages.last(), QStringLiteral("Download suceess"));
        QCOMPARE(bench.printer().Logos().size(), std::size_t{2});
    }

    void sixLogosGoInOneBlock()
    {
        DialogBench bench(kAddress);
        quorlin::test::TempDir dir;
        CDlgMultFlashDown dialog;
        const QString picture = Picture(dir, "576x200.bmp", 576, 200);
        for (int slot = 1; slot <= 6; ++slot)
            Child<QLineEdit>(dialog, qPrintable(QStringLiteral("slot%1").arg(slot)))->setText(picture);
        bench.press(dialog, "download");
        QVERIFY(bench.waitReceived(86427));
        QCOMPARE(bench.received().size(), std::size_t{86427});
        QCOMPARE(bench.received().substr(0, 7), Hex("1C 71 06 48 00 19 00"));
        QCOMPARE(bench.printer().Logos().size(), std::size_t{6});
    }

    void ditherChangesThePreviewAndTheBytes()
    {
        DialogBench bench(kAddress);
        quorlin::test::TempDir dir;
        CDlg1d76 dialog;
        Child<QComboBox>(dialog, "printWidth")->setCurrentIndex(0);
        dialog.openPicture(Picture(dir, "grey.bmp", 384, 16, [](int, int) { return Rgb{160, 160, 160}; }));
        const auto blackDots = [&] {
            const QImage& dots = PreviewDots(dialog);
            int black = 0;
            for (int y = 0; y < dots.height(); ++y)
                for (int x = 0; x < dots.width(); ++x)
                    black += dots.pixelIndex(x, y);
            return black;
        };
        QCOMPARE(blackDots(), 0);
        Child<QComboBox>(dialog, "dither")->setCurrentIndex(1); // Floyd-Steinberg
        QVERIFY(blackDots() > 384 * 16 / 4);
        bench.press(dialog, "printLogo");
        QVERIFY(bench.waitReceived(8 + 48 * 16));
        QCOMPARE(DotsDiffering(PreviewDots(dialog), bench.printer().CurrentPaper(), 0, 0), 0);

        // The multiple-logo download dithers too: the grey logo is no longer blank.
        CDlgMultFlashDown multiple;
        Child<QLineEdit>(multiple, "slot1")->setText(Picture(dir, "grey8.bmp", 64, 64, [](int, int) {
            return Rgb{160, 160, 160};
        }));
        Child<QComboBox>(multiple, "dither")->setCurrentIndex(1);
        const std::size_t before = bench.received().size();
        bench.press(multiple, "download");
        QVERIFY(bench.waitReceived(before + 7 + 64 * 64 / 8));
        const std::string logo = bench.received().substr(before + 7);
        QVERIFY(logo.find_first_not_of('\0') != std::string::npos);
    }

    // Every dialog's Open offers all the formats the decoders read, and the status line names the
    // format the content showed, whatever the file's name.
    void statusNamesThePicturesOwnFormat()
    {
        DialogBench bench(kAddress);
        quorlin::test::TempDir dir;
        const QString png = QStringLiteral(QUORLIN_SOURCE_DIR "/data/Logo_Sample/logo_576.png");
        const QString disguised = QString::fromStdString((dir / "png-inside.bmp").string());
        QVERIFY(QFile::copy(png, disguised));
        const QString bmp = Picture(dir, "plain.bmp", 16, 8);

        CLogoDialog logo;
        FileDialogSeen seen;
        AnswerFileDialog(seen, png);
        Click(logo, "openLogo");
        QCOMPARE(seen.filters, PictureFilters());
        QVERIFY2(Status(logo).startsWith(QString::fromUtf8("PNG: %1  Width：576  Height：").arg(png)),
                 qPrintable(Status(logo)));
        logo.openPicture(disguised);
        QVERIFY2(Status(logo).startsWith(QStringLiteral("PNG: ") + disguised), qPrintable(Status(logo)));
        logo.openPicture(bmp);
        QVERIFY2(Status(logo).startsWith(QStringLiteral("BMP: ") + bmp), qPrintable(Status(logo)));

        CDlgNvlogo2 nv; // its own form has no blank after the colon
        AnswerFileDialog(seen, disguised);
        Click(nv, "openLogo");
        QCOMPARE(seen.filters, PictureFilters());
        QVERIFY2(Status(nv).startsWith(QStringLiteral("PNG:") + disguised), qPrintable(Status(nv)));

        CDlg1d76 raster;
        AnswerFileDialog(seen, disguised);
        Click(raster, "openLogo");
        QCOMPARE(seen.filters, PictureFilters());
        QVERIFY2(Status(raster).startsWith(QStringLiteral("PNG: ") + disguised), qPrintable(Status(raster)));
        QVERIFY(bench.received().empty());
    }

    // The dots as printed show the chosen size, and a printed picture wider than the paper is
    // warned of before anything is sent.
    void printedPreviewShowsTheSizeAndWarnsWhenWiderThanThePaper_data()
    {
        QTest::addColumn<int>("printerClass"); // 0 POS-58 (384 dots), 2 POS-80 (576 dots)
        QTest::addColumn<QString>("size");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<int>("paper"); // 0: no warning
        QTest::newRow("80 mm, original") << 2 << "originalSize" << QSize(300, 40) << 0;
        QTest::newRow("80 mm, double width") << 2 << "doubleWidth" << QSize(600, 40) << 576;
        QTest::newRow("80 mm, double height") << 2 << "doubleHeight" << QSize(300, 80) << 0;
        QTest::newRow("80 mm, both") << 2 << "doubleBoth" << QSize(600, 80) << 576;
        QTest::newRow("58 mm, original") << 0 << "originalSize" << QSize(300, 40) << 0;
        QTest::newRow("58 mm, double height") << 0 << "doubleHeight" << QSize(300, 80) << 0;
        QTest::newRow("58 mm, double width") << 0 << "doubleWidth" << QSize(600, 40) << 384;
    }

    void printedPreviewShowsTheSizeAndWarnsWhenWiderThanThePaper()
    {
        QFETCH(int, printerClass);
        QFETCH(QString, size);
        QFETCH(QSize, shown);
        QFETCH(int, paper);
        DialogBench bench(kAddress);
        quorlin::test::TempDir dir;
        quorlin::Console().printerClass = printerClass;
        CDlgNvlogo2 dialog;
        dialog.show();
        dialog.openPicture(Picture(dir, "pattern.bmp", 300, 40, Pattern));
        Child<QRadioButton>(dialog, size.toLatin1().constData())->setChecked(true);
        quorlin::Console().printerClass = 2;
        QCOMPARE(Child<QLabel>(dialog, "printedDots")->pixmap().size(), shown);
        QCOMPARE(PreviewDots(dialog).size(), QSize(300, 40)); // the dots sent stay the picture's
        auto* warning = Child<QLabel>(dialog, "widthWarning");
        QCOMPARE(warning->isVisible(), paper > 0);
        if (paper > 0)
            QCOMPARE(warning->text(),
                     QStringLiteral("The printed picture is %1 dots wide, wider than the paper (%2 dots): the printer "
                                    "cuts it off or leaves it out.")
                         .arg(shown.width())
                         .arg(paper));
        QVERIFY(bench.received().empty());
    }

    // The old logo is scaled to 576 dots: on 58 mm paper that is too wide at once, in Chinese too.
    void oldLogoWiderThan58mmPaperIsWarnedOfInChinese()
    {
        DialogBench bench(kAddress);
        QVERIFY(!quorlin::test::SwitchLanguage(QStringLiteral("zh_CN")).isEmpty());
        quorlin::Console().printerClass = 0;
        CLogoDialog dialog;
        quorlin::Console().printerClass = 2;
        dialog.openPicture(QStringLiteral(QUORLIN_SOURCE_DIR "/data/Logo_Sample/logo_576.png"));
        QCOMPARE(Child<quorlin::ui::PicturePreview>(dialog, "picturePreview")->widthWarning(),
                 QString::fromUtf8("打印出的图片宽 576 点，超过纸宽（384 点）：打印机会截掉超出部分或不打印它。"));
    }

    // The job bar takes the room kept for it: the dialog does not grow while a download runs, and
    // no control moves.
    void jobBarDoesNotGrowTheDialog()
    {
        DialogBench bench(kAddress);
        quorlin::test::TempDir dir;
        CLogoDialog dialog;
        dialog.show();
        dialog.openPicture(Picture(dir, "a.bmp", 64, 64));
        QTest::qWait(50);
        const QSize size = static_cast<QWidget&>(dialog).size();
        const QRect status = PlaceIn(dialog, "status");
        const QRect print = PlaceIn(dialog, "printLogo");
        Click(dialog, "downLogo"); // the printer is given 0.9 s to store it
        QVERIFY(Child<QWidget>(dialog, "jobBar")->isVisible());
        QTest::qWait(100);
        QCOMPARE(static_cast<QWidget&>(dialog).size(), size);
        QCOMPARE(PlaceIn(dialog, "status"), status);
        QCOMPARE(PlaceIn(dialog, "printLogo"), print);
        bench.settle();
        QTest::qWait(50);
        QVERIFY(!Child<QWidget>(dialog, "jobBar")->isVisible());
        QCOMPARE(static_cast<QWidget&>(dialog).size(), size);
        QCOMPARE(PlaceIn(dialog, "status"), status);
    }

    void nothingClipped_data() { quorlin::test::AddLanguageRows(); }

    void nothingClipped()
    {
        QFETCH(QString, language);
        DialogBench bench(kAddress);
        const QString suffix = quorlin::test::SwitchLanguage(language);
        QVERIFY(!suffix.isEmpty());
        const QString sample = QStringLiteral(QUORLIN_SOURCE_DIR "/data/Logo_Sample/logo_384.bmp");
        CLogoDialog logo;
        logo.openPicture(sample);
        CDlgNvlogo2 nv;
        nv.openPicture(QStringLiteral(QUORLIN_SOURCE_DIR "/data/Logo_Sample/photo.png"));
        CDlg1d76 raster;
        raster.openPicture(sample);
        CDlgMultFlashDown multiple;
        Child<QLineEdit>(multiple, "slot1")->setText(sample);
        for (QDialog* dialog : std::initializer_list<QDialog*>{&logo, &nv, &raster, &multiple})
            QCOMPARE(quorlin::test::ShowForLooking(*dialog, suffix), QStringList());
        QVERIFY(bench.messages.isEmpty());
    }
};

QTEST_MAIN(TestLogoDialogs)
#include "tst_LogoDialogs.moc"
