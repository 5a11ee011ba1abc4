#include "ui/logos/CDlgMultFlashDown.h"

#include "link/PrinterLink.h"
#include "ui/common/CommonLook.h"
#include "ui/common/DialogParts.h"
#include "ui/common/InfoBox.h"
#include "ui/main/JobBar.h"
#include "ui/common/LinkRunner.h"
#include "ui/logos/LogoDialogParts.h"
#include "ui/common/UiText.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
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

constexpr const char* kSlotKeys[CDlgMultFlashDown::kSlots] = {"The First bmp",  "The Second bmp", "The Third bmp",
                                                              "The Fourth bmp", "The Fifth bmp",  "The Sixth bmp"};

} // namespace

CDlgMultFlashDown::CDlgMultFlashDown(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgMultFlashDown"));
    setWindowTitle(QStringLiteral("multNvlogoDown"));
    quorlin::ui::ApplyCommonLook(this);
    buildControls();
}

void CDlgMultFlashDown::buildControls()
{
    auto* grid = new QGridLayout;
    for (int slot = 0; slot < kSlots; ++slot) {
        const QString number = QString::number(slot + 1);
        QLineEdit* path = new QLineEdit(this);
        path->setObjectName(QStringLiteral("slot") + number);
        path->setReadOnly(true);
        path->setMinimumWidth(320);
        auto* browse = new QPushButton(QStringLiteral("..."), this);
        browse->setObjectName(QStringLiteral("browse") + number);
        browse->setAutoDefault(false);
        grid->addWidget(new QLabel(TranslateQ(kSlotKeys[slot]), this), slot, 0);
        grid->addWidget(path, slot, 1);
        grid->addWidget(browse, slot, 2);
        // Cancelling empties the slot.
        connect(browse, &QPushButton::clicked, this, [this, path] { path->setText(quorlin::ui::ChoosePicture(this)); });
        m_paths[slot] = path;
    }
    m_dither = quorlin::ui::DitherList(this, "Adaptive threshold");
    m_download = KeyedButton(this, "download", "DownLoad");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(TranslateQ("Dither:"), this));
    bottom->addWidget(m_dither);
    bottom->addStretch();
    bottom->addWidget(m_download);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);
    if (auto* runner = quorlin::ui::LinkRunner::Current())
        layout->addWidget(new quorlin::ui::JobBar(runner, this));
    connect(m_download, &QPushButton::clicked, this, &CDlgMultFlashDown::onDownload);
}

void CDlgMultFlashDown::onDownload()
{
    std::vector<std::string> chosen;
    for (const QLineEdit* path : m_paths)
        chosen.push_back(QFile::encodeName(path->text()).toStdString());
    const img::Built built = img::MultiLogoDownload(chosen, quorlin::ui::ChosenDither(m_dither));
    if (!built.ok()) {
        quorlin::ui::ShowPictureRefusal(this, built.refusal);
        return;
    }
    quorlin::ui::StartPictureJob(nullptr, {built.blocks, "Download suceess", nullptr, true}, m_download,
                                 [self = QPointer(this)] {
                                     if (self)
                                         quorlin::ui::InfoBox(self, QString::fromStdString(quorlin::StatusText()));
                                 });
}
