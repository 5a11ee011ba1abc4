#include "ui/logos/CDlgNvlogo2.h"

#include "ui/common/DialogParts.h"
#include "ui/common/NumberBox.h"
#include "ui/common/UiText.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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

CDlgNvlogo2::CDlgNvlogo2(QWidget* parent)
    : LogoMemoryDialog(
          {"CDlgNvlogo2", "New Nvlogo cmd(1d 28)", ":", "Size(bytes)：%d,Max size is 32k bytes",
           quorlin::ui::SampleFolder()},
          // Defined at its own size, never scaled.
          [](const std::string& path, img::Dither dither) { return quorlin::ui::LogoDots(path, 0, dither); }, parent)
{
    m_kc1 = KeyCodeBox(this, "kc1");
    m_kc2 = KeyCodeBox(this, "kc2");
    auto* codes = new QHBoxLayout;
    codes->addWidget(new QLabel(QStringLiteral("kc1"), this));
    codes->addWidget(m_kc1);
    codes->addWidget(new QLabel(QStringLiteral("kc2"), this));
    codes->addWidget(m_kc2);
    codes->addStretch();
    QPushButton* clearAll = KeyedButton(this, "clearAllLogo", "Clear All Logo");
    layOut(codes, clearAll);
    connect(m_download, &QPushButton::clicked, this, &CDlgNvlogo2::onDownload);
    connect(m_print, &QPushButton::clicked, this, &CDlgNvlogo2::onPrint);
    connect(m_clear, &QPushButton::clicked, this, [this] { onDelete(false); });
    connect(clearAll, &QPushButton::clicked, this, [this] { onDelete(true); });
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
    quorlin::ui::StartPictureJob(m_status, {built.blocks, nullptr, nullptr, true}, m_download);
}

void CDlgNvlogo2::onPrint()
{
    const auto codes = readKeyCodes();
    if (!codes)
        return;
    const img::Built built = img::NvPrint(codes->first, codes->second, size(), cut());
    if (!built.ok()) {
        quorlin::ui::ShowPictureRefusal(this, built.refusal, m_status);
        return;
    }
    quorlin::ui::StartPictureJob(m_status, {built.blocks, "Print Bitmap command send successful"}, m_print);
}

void CDlgNvlogo2::onDelete(bool all)
{
    const auto codes = readKeyCodes();
    if (!codes)
        return;
    const img::Block block = all ? img::NvDeleteAll() : img::NvDelete(codes->first, codes->second);
    quorlin::ui::StartPictureJob(m_status, {{block}, "Clear success!", "Clear failure!"});
}
