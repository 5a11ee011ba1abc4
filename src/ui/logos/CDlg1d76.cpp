#include "ui/logos/CDlg1d76.h"

#include "ui/common/CommonLook.h"
#include "ui/common/DialogParts.h"
#include "ui/main/JobBar.h"
#include "ui/common/LinkRunner.h"
#include "ui/logos/LogoDialogParts.h"
#include "ui/common/UiText.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace img = quorlin::imaging;
using quorlin::ui::KeyedButton;
using quorlin::ui::Named;
using quorlin::ui::TranslateQ;

namespace {

// The list's entries by position, with img::kRasterWidths.
constexpr const char* kWidthNames[] = {"58(48mm/384dot)", "80(64mm/512dot)", "80(72mm/576dot)", "80(80mm/640dot)"};
static_assert(std::size(kWidthNames) == std::size(img::kRasterWidths));

} // namespace

CDlg1d76::CDlg1d76(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlg1d76"));
    setWindowTitle(QStringLiteral("1D 76 print"));
    quorlin::ui::ApplyCommonLook(this);
    buildControls();
}

void CDlg1d76::buildControls()
{
    auto* previewGroup = new QGroupBox(QStringLiteral("img"), this);
    m_preview = new quorlin::ui::PicturePreview(
        [](const std::string& path, img::Dither dither) { return img::LoadRaster(path, dither); }, "Colour threshold",
        previewGroup);
    (new QVBoxLayout(previewGroup))->addWidget(m_preview);

    m_width = Named(new QComboBox(this), "printWidth");
    for (const char* name : kWidthNames)
        m_width->addItem(QString::fromLatin1(name));
    m_width->setCurrentIndex(-1); // the technician has to choose
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(new QLabel(TranslateQ("Print width:"), this));
    widthRow->addWidget(m_width);
    widthRow->addStretch();
    auto* hint = new QLabel(
        TranslateQ("*Choose the printer's print width: the picture must be at least as wide as the printer's "
                   "print width to print."),
        this);
    hint->setWordWrap(true);

    QPushButton* open = KeyedButton(this, "openLogo", "Open Logo");
    QPushButton* print = KeyedButton(this, "printLogo", "Print Logo");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(open);
    buttons->addWidget(print);

    m_status = quorlin::ui::StatusLine(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(previewGroup);
    layout->addLayout(widthRow);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    if (auto* runner = quorlin::ui::LinkRunner::Current())
        layout->addWidget(new quorlin::ui::JobBar(runner, this));

    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = quorlin::ui::ChoosePicture(this, quorlin::ui::SampleFolder());
        if (!path.isEmpty())
            openPicture(path);
    });
    connect(print, &QPushButton::clicked, this, &CDlg1d76::onPrint);
}

void CDlg1d76::openPicture(const QString& path)
{
    m_path = path;
    if (!m_preview->showPicture(path)) {
        quorlin::ui::ShowPictureRefusal(this, "Load Bitmap Fail!");
        return;
    }
    m_status->setText(quorlin::ui::PictureStatus(m_preview->pictureFormat(), ": ", path, m_preview->pictureSize(),
                                                 "Size(bytes)：%d,Max size is 32k bytes"));
}

void CDlg1d76::onPrint()
{
    const int entry = m_width->currentIndex();
    const int width = entry >= 0 ? img::kRasterWidths[entry] : 0;
    const img::Built built = img::RasterPrint(QFile::encodeName(m_path).toStdString(), width, m_preview->dither());
    if (!built.ok()) {
        quorlin::ui::ShowPictureRefusal(this, built.refusal, m_status);
        return;
    }
    quorlin::ui::StartPictureJob(m_status, {built.blocks, nullptr, nullptr, true});
}
