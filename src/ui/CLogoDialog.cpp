#include "ui/CLogoDialog.h"

#include "link/PrinterLink.h"
#include "ui/CDlgMultFlashDown.h"
#include "ui/CommonLook.h"
#include "ui/DialogParts.h"
#include "ui/JobBar.h"
#include "ui/LinkRunner.h"
#include "ui/LogoDialogParts.h"
#include "ui/UiText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace img = quorlin::imaging;
using quorlin::ui::KeyedButton;
using quorlin::ui::Named;
using quorlin::ui::TranslateQ;

CLogoDialog::CLogoDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CLogoDialog"));
    setWindowTitle(QStringLiteral("old Nvlogo cmd(1c 70)"));
    quorlin::ui::ApplyCommonLook(this);
    buildControls();
    m_status->setText(TranslateQ("Status Bar: Real-time display of bitmap print status!"));
    // The next network send connects afresh.
    if (auto* runner = quorlin::ui::LinkRunner::Current())
        runner->post([] { quorlin::CloseSocket(); });
    // The path outlives the dialog: show what a download would send now.
    if (!quorlin::ui::CurrentLogoPath().isEmpty())
        m_preview->showPicture(quorlin::ui::CurrentLogoPath());
}

void CLogoDialog::buildControls()
{
    auto* previewGroup = new QGroupBox(TranslateQ("Image Preview:"), this);
    m_preview = new quorlin::ui::PicturePreview(
        [](const std::string& path, img::Dither dither) {
            return quorlin::ui::LogoDots(path, img::kLogoMaxWidth, dither);
        },
        "Adaptive threshold", previewGroup);
    (new QVBoxLayout(previewGroup))->addWidget(m_preview);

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
    QPushButton* multiple = KeyedButton(this, "multLogo", "Mult Nvlogo Down");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {open, m_download, m_print, clear, multiple})
        buttons->addWidget(b);

    m_status = quorlin::ui::StatusLine(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(previewGroup);
    layout->addLayout(sizes);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    if (auto* runner = quorlin::ui::LinkRunner::Current())
        layout->addWidget(new quorlin::ui::JobBar(runner, this));

    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = quorlin::ui::ChoosePicture(this);
        if (!path.isEmpty())
            openPicture(path);
    });
    connect(m_download, &QPushButton::clicked, this, &CLogoDialog::onDownload);
    connect(m_print, &QPushButton::clicked, this, &CLogoDialog::onPrint);
    connect(clear, &QPushButton::clicked, this, &CLogoDialog::onClear);
    connect(multiple, &QPushButton::clicked, this, [this] { CDlgMultFlashDown(this).exec(); });
}

void CLogoDialog::openPicture(const QString& path)
{
    quorlin::ui::CurrentLogoPath() = path;
    // The path stays even when the preview cannot read the picture.
    if (!m_preview->showPicture(path)) {
        quorlin::ui::ShowPictureRefusal(this, "Load Bitmap Fail!");
        return;
    }
    m_status->setText(quorlin::ui::PictureStatus("BMP: ", path, m_preview->pictureSize(), "Size(bytes)：%d"));
}

void CLogoDialog::onDownload()
{
    const QString path = quorlin::ui::CurrentLogoPath();
    if (path.isEmpty()) {
        quorlin::ui::ShowPictureRefusal(this, "Please open the bitmap!", m_status);
        return;
    }
    const img::Built built = img::OldLogoDownload({QFile::encodeName(path).toStdString()}, m_preview->dither());
    if (!built.ok()) {
        quorlin::ui::ShowPictureRefusal(this, built.refusal, m_status);
        return;
    }
    m_download->setEnabled(false);
    quorlin::ui::StartPictureJob(m_status, {built.blocks, nullptr, nullptr, true}, [self = QPointer(this)] {
        if (self)
            self->m_download->setEnabled(true);
    });
}

void CLogoDialog::onPrint()
{
    const img::Built built = img::OldLogoPrint(static_cast<img::LogoSize>(m_size->checkedId()), m_cut->isChecked());
    m_print->setEnabled(false);
    quorlin::ui::StartPictureJob(m_status, {built.blocks, "Print Bitmap command send successful"},
                                 [self = QPointer(this)] {
                                     if (self)
                                         self->m_print->setEnabled(true);
                                 });
}

void CLogoDialog::onClear()
{
    quorlin::ui::StartPictureJob(m_status, {{img::OldLogoClear()}, "Clear success!", "Clear failure!"});
}
