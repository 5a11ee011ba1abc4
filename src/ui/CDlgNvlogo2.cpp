#include "ui/CDlgNvlogo2.h"

#include "link/PrinterLink.h"
#include "ui/CommonLook.h"
#include "ui/DialogParts.h"
#include "ui/JobBar.h"
#include "ui/LinkRunner.h"
#include "ui/LogoDialogParts.h"
#include "ui/NumberBox.h"
#include "ui/UiText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace img = quorlin::imaging;
using quorlin::ui::KeyedButton;
using quorlin::ui::Named;
using quorlin::ui::TranslateQ;

namespace {

// The box takes what an unsigned number of the key code box can hold; the low byte is sent.
constexpr std::pair kKeyCodeBox{0, 65535};

QLineEdit* KeyCodeBox(QWidget* parent, const char* name)
{
    auto* box = Named(new QLineEdit(QStringLiteral("32"), parent), name);
    box->setMaximumWidth(60);
    return box;
}

} // namespace

CDlgNvlogo2::CDlgNvlogo2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgNvlogo2"));
    setWindowTitle(QStringLiteral("New Nvlogo cmd(1d 28)"));
    quorlin::ui::ApplyCommonLook(this);
    buildControls();
    m_status->setText(TranslateQ("Status Bar: Real-time display of bitmap print status!"));
    if (auto* runner = quorlin::ui::LinkRunner::Current())
        runner->post([] { quorlin::CloseSocket(); });
    if (!quorlin::ui::CurrentLogoPath().isEmpty())
        m_preview->showPicture(quorlin::ui::CurrentLogoPath());
}

void CDlgNvlogo2::buildControls()
{
    auto* previewGroup = new QGroupBox(TranslateQ("Image Preview:"), this);
    // Defined at its own size, never scaled.
    m_preview = new quorlin::ui::PicturePreview(
        [](const std::string& path, img::Dither dither) { return quorlin::ui::LogoDots(path, 0, dither); },
        "Adaptive threshold", previewGroup);
    (new QVBoxLayout(previewGroup))->addWidget(m_preview);

    m_kc1 = KeyCodeBox(this, "kc1");
    m_kc2 = KeyCodeBox(this, "kc2");
    auto* codes = new QHBoxLayout;
    codes->addWidget(new QLabel(QStringLiteral("kc1"), this));
    codes->addWidget(m_kc1);
    codes->addWidget(new QLabel(QStringLiteral("kc2"), this));
    codes->addWidget(m_kc2);
    codes->addStretch();

    m_size = quorlin::ui::SizeButtons(this);
    m_cut = Named(new QCheckBox(TranslateQ("Cut Paper"), this), "cutPaper");
    m_cut->setChecked(true);
    auto* sizes = new QHBoxLayout;
    for (QAbstractButton* b : m_size->buttons())
        sizes->addWidget(b);
    sizes->addWidget(m_cut);
    sizes->addStretch();

    QPushButton* open = KeyedButton(this, "openLogo", "Open Logo");
    m_download = KeyedButton(this, "downLogo", "Down Logo");
    m_print = KeyedButton(this, "printLogo", "Print Logo");
    QPushButton* clear = KeyedButton(this, "clearLogo", "Clear Logo");
    QPushButton* clearAll = KeyedButton(this, "clearAllLogo", "Clear All Logo");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {open, m_download, m_print, clear, clearAll})
        buttons->addWidget(b);

    m_status = quorlin::ui::StatusLine(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(previewGroup);
    layout->addLayout(codes);
    layout->addLayout(sizes);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    if (auto* runner = quorlin::ui::LinkRunner::Current())
        layout->addWidget(new quorlin::ui::JobBar(runner, this));

    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = quorlin::ui::ChoosePicture(this, quorlin::ui::SampleFolder());
        if (!path.isEmpty())
            openPicture(path);
    });
    connect(m_download, &QPushButton::clicked, this, &CDlgNvlogo2::onDownload);
    connect(m_print, &QPushButton::clicked, this, &CDlgNvlogo2::onPrint);
    connect(clear, &QPushButton::clicked, this, [this] { onDelete(false); });
    connect(clearAll, &QPushButton::clicked, this, [this] { onDelete(true); });
}

void CDlgNvlogo2::openPicture(const QString& path)
{
    quorlin::ui::CurrentLogoPath() = path;
    if (!m_preview->showPicture(path)) {
        quorlin::ui::ShowPictureRefusal(this, "Load Bitmap Fail!");
        return;
    }
    m_status->setText(
        quorlin::ui::PictureStatus("BMP:", path, m_preview->pictureSize(), "Size(bytes)：%d,Max size is 32k bytes"));
}

std::optional<std::pair<int, int>> CDlgNvlogo2::readKeyCodes()
{
    const auto kc1 = quorlin::ui::TakeWholeNumber(this, m_kc1, kKeyCodeBox);
    const auto kc2 = kc1 ? quorlin::ui::TakeWholeNumber(this, m_kc2, kKeyCodeBox) : std::nullopt;
    if (!kc2)
        return std::nullopt;
    return std::pair{*kc1, *kc2};
}

void CDlgNvlogo2::onDownload()
{
    const auto codes = readKeyCodes();
    if (!codes)
        return;
    const QString path = quorlin::ui::CurrentLogoPath();
    const img::Built built =
        img::NvDefine(QFile::encodeName(path).toStdString(), codes->first, codes->second, m_preview->dither());
    if (!built.ok()) {
        // The size refusal goes to a box only; the others are the status too.
        const bool tooLarge = built.refusal == "The image is too large, Unable to download";
        quorlin::ui::ShowPictureRefusal(this, built.refusal, tooLarge ? nullptr : m_status);
        return;
    }
    m_download->setEnabled(false);
    quorlin::ui::StartPictureJob(m_status, {built.blocks, nullptr, nullptr, true}, [self = QPointer(this)] {
        if (self)
            self->m_download->setEnabled(true);
    });
}

void CDlgNvlogo2::onPrint()
{
    const auto codes = readKeyCodes();
    if (!codes)
        return;
    const img::Built built =
        img::NvPrint(codes->first, codes->second, static_cast<img::LogoSize>(m_size->checkedId()), m_cut->isChecked());
    if (!built.ok()) {
        quorlin::ui::ShowPictureRefusal(this, built.refusal, m_status);
        return;
    }
    m_print->setEnabled(false);
    quorlin::ui::StartPictureJob(m_status, {built.blocks, "Print Bitmap command send successful"},
                                 [self = QPointer(this)] {
                                     if (self)
                                         self->m_print->setEnabled(true);
                                 });
}

void CDlgNvlogo2::onDelete(bool all)
{
    const auto codes = readKeyCodes();
    if (!codes)
        return;
    const img::Block block = all ? img::NvDeleteAll() : img::NvDelete(codes->first, codes->second);
    quorlin::ui::StartPictureJob(m_status, {{block}, "Clear success!", "Clear failure!"});
}
