#include "ui/logos/CLogoDialog.h"

#include "ui/logos/CDlgMultFlashDown.h"
#include "ui/common/DialogParts.h"

#include <QFile>
#include <QPushButton>

namespace img = quorlin::imaging;

CLogoDialog::CLogoDialog(QWidget* parent)
    : LogoMemoryDialog(
          {"CLogoDialog", "old Nvlogo cmd(1c 70)", ": ", "Size(bytes)：%d", {}},
          [](const std::string& path, img::Dither dither) {
              return quorlin::ui::LogoDots(path, img::kLogoMaxWidth, dither);
          },
          parent)
{
    QPushButton* multiple = quorlin::ui::KeyedButton(this, "multLogo", "Mult Nvlogo Down");
    layOut(nullptr, multiple);
    connect(m_download, &QPushButton::clicked, this, &CLogoDialog::onDownload);
    connect(m_print, &QPushButton::clicked, this, [this] {
        quorlin::ui::StartPictureJob(
            m_status, {img::OldLogoPrint(size(), cut()).blocks, "Print Bitmap command send successful"}, m_print);
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        quorlin::ui::StartPictureJob(m_status, {{img::OldLogoClear()}, "Clear success!", "Clear failure!"});
    });
    connect(multiple, &QPushButton::clicked, this, [this] { CDlgMultFlashDown(this).exec(); });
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
    quorlin::ui::StartPictureJob(m_status, {built.blocks, nullptr, nullptr, true}, m_download);
}
