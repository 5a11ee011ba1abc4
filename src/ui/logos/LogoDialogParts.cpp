#include "ui/logos/LogoDialogParts.h"

#include "console/ConsoleState.h"
#include "console/Paths.h"
#include "console/Translate.h"
#include "imaging/Image.h"
#include "imaging/MonoBitmap.h"
#include "imaging/ScaledGrey.h"
#include "link/PrinterLink.h"
#include "preview/Previewer.h"
#include "ui/common/CommonLook.h"
#include "ui/common/DialogParts.h"
#include "ui/common/InfoBox.h"
#include "ui/common/LinkRunner.h"
#include "ui/common/UiText.h"
#include "ui/main/JobBar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quorlin::ui {
namespace {

namespace img = quorlin::imaging;

// The longest side of the picture as decoded for the screen; larger pictures are sampled down.
constexpr int kDecodeSide = 1024;
// The room of each of the two previews.
constexpr QSize kFrame{400, 240};

constexpr img::Dither kDithers[] = {img::Dither::Off, img::Dither::FloydSteinberg, img::Dither::Atkinson,
                                    img::Dither::Ordered};
// The usual file name patterns of the formats the imaging layer reads (it goes by the content,
// whatever the name), for the file dialog's first filter.
constexpr const char* kPictureFilePatterns = "*.bmp *.dib *.ico *.tga *.pcx *.wbmp *.gif *.jpg *.jpeg *.jpe *.jfif "
                                             "*.png *.tif *.tiff *.jp2 *.j2k *.jpf *.jpx *.mng";

// After the entry of the dialog's own reduction.
constexpr const char* kDitherKeys[] = {"Floyd-Steinberg", "Atkinson", "Ordered"};

// Takes every n-th dot of every n-th row into a picture for the screen, so that a large picture
// costs no more memory than its preview.
class PreviewSink final : public img::RowSink {
public:
    QImage image;
    QSize size;

    bool begin(int width, int height) override
    {
        size = {width, height};
        m_step = std::max(1, (std::max(width, height) + kDecodeSide - 1) / kDecodeSide);
        image = QImage(std::max(1, width / m_step), std::max(1, height / m_step), QImage::Format_ARGB32);
        image.fill(Qt::white);
        return !image.isNull();
    }
    bool wants(int y) const override { return y % m_step == 0 && y / m_step < image.height(); }
    void put(int y, const std::uint8_t* dots, img::DotFormat format, int first, int step) override
    {
        if (!wants(y))
            return;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y / m_step));
        const std::size_t size = img::BytesPerDot(format);
        for (int x = 0; x < image.width(); ++x) {
            const int source = x * m_step;
            if (source < first || (source - first) % step != 0)
                continue;
            const std::uint8_t* d = dots + static_cast<std::size_t>(source) * size;
            switch (format) {
            case img::DotFormat::Grey:
                row[x] = qRgb(d[0], d[0], d[0]);
                break;
            case img::DotFormat::GreyAlpha:
                row[x] = qRgba(d[0], d[0], d[0], d[1]);
                break;
            case img::DotFormat::Rgb:
                row[x] = qRgb(d[0], d[1], d[2]);
                break;
            case img::DotFormat::Rgba:
                row[x] = qRgba(d[0], d[1], d[2], d[3]);
                break;
            }
        }
    }

private:
    int m_step = 1;
};

QImage MonoImage(const img::RasterPicture& dots)
{
    QImage image(dots.width, dots.height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const std::size_t rowBytes = (static_cast<std::size_t>(dots.width) + 7) / 8;
    for (int y = 0; y < dots.height; ++y)
        std::copy_n(dots.rows.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes, image.scanLine(y));
    return image;
}

QScrollArea* Framed(QLabel* label, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setWidget(label);
    area->setWidgetResizable(false);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->setFixedSize(kFrame);
    return area;
}

} // namespace

QComboBox* DitherList(QWidget* parent, const char* ownReduction)
{
    auto* list = Named(new QComboBox(parent), "dither");
    list->addItem(TranslateQ(ownReduction));
    for (const char* key : kDitherKeys)
        list->addItem(TranslateQ(key));
    return list;
}

img::Dither ChosenDither(const QComboBox* list)
{
    return kDithers[std::clamp(list->currentIndex(), 0, static_cast<int>(std::size(kDithers)) - 1)];
}

QString& CurrentLogoPath()
{
    static QString path;
    return path;
}

std::optional<img::RasterPicture> LogoDots(const std::string& path, int maxWidth, img::Dither dither)
{
    MonoBitmap bitmap;
    if (bitmap.load(path, MonoBitmap::Layout::Row, maxWidth, dither) <= 0)
        return std::nullopt;
    const std::size_t rowBytes = (static_cast<std::size_t>(bitmap.width) + 7) / 8;
    const auto used = static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(bitmap.height));
    return img::RasterPicture{bitmap.width, bitmap.height, {bitmap.data.begin(), bitmap.data.begin() + used}};
}

PicturePreview::PicturePreview(PrintedDots printed, const char* ownReduction, QWidget* parent)
    : QWidget(parent), m_printed(std::move(printed))
{
    setObjectName(QStringLiteral("picturePreview"));
    m_picture = Named(new QLabel(this), "picture");
    m_dots = Named(new QLabel(this), "printedDots");
    m_dither = DitherList(this, ownReduction);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(TranslateQ("Picture"), this), 0, 0);
    layout->addWidget(new QLabel(TranslateQ("As printed"), this), 0, 1);
    layout->addWidget(Framed(m_picture, this), 1, 0);
    layout->addWidget(Framed(m_dots, this), 1, 1);
    auto* ditherRow = new QHBoxLayout;
    ditherRow->addWidget(new QLabel(TranslateQ("Dither:"), this));
    ditherRow->addWidget(m_dither);
    ditherRow->addStretch();
    layout->addLayout(ditherRow, 2, 0, 1, 2);
    m_warning = Named(new QLabel(this), "widthWarning");
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(QStringLiteral("color: #c00000"));
    // Its room is kept, so that a warning moves no other control.
    QSizePolicy keep = m_warning->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_warning->setSizePolicy(keep);
    m_warning->hide();
    layout->addWidget(m_warning, 3, 0, 1, 2);
    connect(m_dither, &QComboBox::currentIndexChanged, this, &PicturePreview::redrawPrinted);
}

img::Dither PicturePreview::dither() const
{
    return ChosenDither(m_dither);
}

bool PicturePreview::showPicture(const QString& path)
{
    clear();
    const auto bytes = img::ReadFileBytes(QFile::encodeName(path).toStdString());
    PreviewSink sink;
    if (!bytes || !img::DecodeRows(*bytes, sink))
        return false;
    m_path = path;
    m_size = sink.size;
    m_format = QString::fromLatin1(img::FormatName(img::DetectFormat(*bytes)));
    m_source = std::move(sink.image);
    redrawPrinted();
    return true;
}

void PicturePreview::clear()
{
    m_path.clear();
    m_size = {};
    m_format.clear();
    m_printedImage = {};
    m_source = {};
    m_picture->clear();
    m_dots->clear();
    m_picture->adjustSize();
    m_dots->adjustSize();
    m_warning->hide();
}

void PicturePreview::setPrintSize(img::LogoSize size)
{
    m_printSize = size;
    redrawPrinted();
}

void PicturePreview::setPaperDots(int dots)
{
    m_paperDots = dots;
    redrawPrinted();
}

QString PicturePreview::widthWarning() const
{
    return m_warning->isHidden() ? QString() : m_warning->text();
}

void PicturePreview::redrawPrinted()
{
    m_printedImage = {};
    m_dots->clear();
    if (!m_path.isEmpty())
        if (const auto dots = m_printed(QFile::encodeName(m_path).toStdString(), dither()))
            m_printedImage = MonoImage(*dots);
    // Every dot as it will print, one screen pixel a printed dot (a doubled size doubles them),
    // and the picture at the same scale.
    const int across = m_printSize == img::LogoSize::DoubleWidth || m_printSize == img::LogoSize::DoubleBoth ? 2 : 1;
    const int down = m_printSize == img::LogoSize::DoubleHeight || m_printSize == img::LogoSize::DoubleBoth ? 2 : 1;
    const QImage printed = m_printedImage.isNull() || (across == 1 && down == 1)
                               ? m_printedImage
                               : m_printedImage.scaled(m_printedImage.width() * across, m_printedImage.height() * down);
    m_dots->setPixmap(QPixmap::fromImage(printed));
    m_dots->adjustSize();
    const bool tooWide = m_paperDots > 0 && printed.width() > m_paperDots;
    if (tooWide)
        m_warning->setText(QString::fromStdString(TranslateFormat(
            "The printed picture is %d dots wide, wider than the paper (%d dots): the printer cuts it off or "
            "leaves it out.",
            printed.width(), m_paperDots)));
    m_warning->setVisible(tooWide);
    const QSize shown = printed.isNull() ? kFrame : printed.size();
    if (!m_source.isNull())
        m_picture->setPixmap(QPixmap::fromImage(m_source.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_picture->adjustSize();
}

QString PictureStatus(const QString& format, const char* separator, const QString& path, QSize size,
                      const char* sizeKey)
{
    const int value = size.width() * (size.height() / 8 + 1);
    return format + QLatin1String(separator) + path + QStringLiteral("  ") +
           TranslateQ("Width：%d").replace("%d", QString::number(size.width())) + QStringLiteral("  ") +
           TranslateQ("Height：%d").replace("%d", QString::number(size.height())) + QStringLiteral("  ") +
           TranslateQ(sizeKey).replace("%d", QString::number(value));
}

QString ChoosePicture(QWidget* parent, const QString& folder)
{
    // "*.*" would hide the files without a dot in their names here.
    const QString filters = TranslateQ("Picture Files") +
                            QStringLiteral(" (%1)").arg(QLatin1String(kPictureFilePatterns)) + QStringLiteral(";;") +
                            TranslateQ("Bmp Files(*.bmp)") + QStringLiteral(";;") +
                            TranslateQ("All Files(*.*)").replace("*.*", "*");
    return QFileDialog::getOpenFileName(parent, TranslateQ("Open File"), folder, filters, nullptr,
                                        QFileDialog::ReadOnly);
}

QString SampleFolder()
{
    return QFile::decodeName((paths::DataDir() / "Logo_Sample").string().c_str());
}

QLineEdit* StatusLine(QWidget* parent)
{
    auto* line = Named(new QLineEdit(parent), "status");
    line->setReadOnly(true);
    return line;
}

bool StartPictureJob(QLineEdit* status, commands::PictureSend send, QWidget* busy, std::function<void()> done)
{
    LinkRunner* runner = LinkRunner::Current();
    if (busy)
        busy->setEnabled(false);
    const bool started =
        runner && runner->start(commands::SendPicture(std::move(send)),
                                [status = QPointer(status), busy = QPointer(busy), done](const LinkResult&) {
                                    if (busy)
                                        busy->setEnabled(true);
                                    if (status)
                                        status->setText(QString::fromStdString(StatusText()));
                                    if (done)
                                        done();
                                });
    if (!started && busy)
        busy->setEnabled(true);
    return started;
}

void ShowPictureRefusal(QWidget* parent, std::string_view key, QLineEdit* status)
{
    const QString text = TranslateQ(key);
    if (status) {
        SetStatusText(text.toStdString());
        status->setText(text);
    }
    InfoBox(parent, text);
}

LogoMemoryDialog::LogoMemoryDialog(const Form& form, PrintedDots printed, QWidget* parent)
    : QDialog(parent), m_form(form)
{
    setObjectName(QString::fromLatin1(form.objectName));
    setWindowTitle(QString::fromLatin1(form.title));
    ApplyCommonLook(this);
    m_preview = new PicturePreview(std::move(printed), "Adaptive threshold", this);
    m_size = new QButtonGroup(this);
    const struct {
        const char* name;
        const char* key;
    } sizes[] = {{"originalSize", "Original Size"},
                 {"doubleWidth", "Double Width"},
                 {"doubleHeight", "Double Height"},
                 {"doubleBoth", "Double Wid&Hig"}};
    // "Double Wid&Hig" shows its ampersand rather than making H a shortcut.
    for (int mode = 0; mode < 4; ++mode)
        m_size->addButton(
            Named(new QRadioButton(TranslateQ(sizes[mode].key).replace(QLatin1Char('&'), QStringLiteral("&&")), this),
                  sizes[mode].name),
            mode);
    m_size->button(0)->setChecked(true);
    connect(m_size, &QButtonGroup::idToggled, this, [this](int mode, bool on) {
        if (on)
            m_preview->setPrintSize(static_cast<imaging::LogoSize>(mode));
    });
    m_preview->setPaperDots(preview::PaperDotsForClass(Console().printerClass));
    m_cut = Named(new QCheckBox(TranslateQ("Cut Paper"), this), "cutPaper");
    m_cut->setChecked(true);
    m_open = KeyedButton(this, "openLogo", "Open Logo");
    m_download = KeyedButton(this, "downLogo", "Down Logo");
    m_print = KeyedButton(this, "printLogo", "Print Logo");
    m_clear = KeyedButton(this, "clearLogo", "Clear Logo");
    m_status = StatusLine(this);
    m_status->setText(TranslateQ("Status Bar: Real-time display of bitmap print status!"));
    connect(m_open, &QPushButton::clicked, this, [this] {
        const QString path = ChoosePicture(this, m_form.openFolder);
        if (!path.isEmpty())
            openPicture(path);
    });
    if (auto* runner = LinkRunner::Current())
        runner->post([] { CloseSocket(); });
    if (!CurrentLogoPath().isEmpty())
        m_preview->showPicture(CurrentLogoPath());
}

void LogoMemoryDialog::layOut(QLayout* extra, QPushButton* more)
{
    auto* previewGroup = new QGroupBox(TranslateQ("Image Preview:"), this);
    (new QVBoxLayout(previewGroup))->addWidget(m_preview);
    auto* sizes = new QHBoxLayout;
    for (QAbstractButton* b : m_size->buttons())
        sizes->addWidget(b);
    sizes->addWidget(m_cut);
    sizes->addStretch();
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_open, m_download, m_print, m_clear, more})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(previewGroup);
    if (extra)
        layout->addLayout(extra);
    layout->addLayout(sizes);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    if (auto* runner = LinkRunner::Current())
        layout->addWidget(new JobBar(runner, this));
}

void LogoMemoryDialog::openPicture(const QString& path)
{
    CurrentLogoPath() = path;
    if (!m_preview->showPicture(path)) {
        ShowPictureRefusal(this, "Load Bitmap Fail!");
        return;
    }
    m_status->setText(PictureStatus(m_preview->pictureFormat(), m_form.statusSeparator, path, m_preview->pictureSize(),
                                    m_form.sizeKey));
}

imaging::LogoSize LogoMemoryDialog::size() const
{
    return static_cast<imaging::LogoSize>(m_size->checkedId());
}

bool LogoMemoryDialog::cut() const
{
    return m_cut->isChecked();
}

} // namespace quorlin::ui
