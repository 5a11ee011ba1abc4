#include "ui/settings/CBarCodeDialog.h"

#include "commands/QrCode.h"
#include "console/ConsoleState.h"
#include "ui/common/CommandSend.h"
#include "ui/common/CommonLook.h"
#include "ui/common/DialogParts.h"
#include "ui/common/InfoBox.h"
#include "ui/common/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace cmd = quorlin::commands;
using quorlin::ui::KeyedButton;
using quorlin::ui::Named;
using quorlin::ui::TranslateQ;

namespace {

// Shows `text` in `list` when an entry has it (the plug-in's keys as read back).
void ShowEntry(QComboBox* list, const std::string& text)
{
    const int index = list->findText(QString::fromStdString(text));
    if (index >= 0 && index != list->currentIndex()) {
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(index);
    }
}

} // namespace

CBarCodeDialog::CBarCodeDialog(QWidget* parent) : CBarCodeDialog(cmd::QrPreview(), parent) {}

CBarCodeDialog::CBarCodeDialog(cmd::QrPreview preview, QWidget* parent)
    : QDialog(parent), m_previewMaker(std::move(preview))
{
    setObjectName(QStringLiteral("CBarCodeDialog"));
    setWindowTitle(QStringLiteral("two dimensional barcode test"));
    setWindowIcon(quorlin::ui::PrinterPicture(32));
    quorlin::ui::ApplyCommonLook(this);
    buildControls();
    makePreview();
}

void CBarCodeDialog::buildControls()
{
    auto* levelBox = new QGroupBox(TranslateQ("Error correction level:"), this);
    m_level = Named(new QComboBox(levelBox), "level");
    for (const cmd::QrErrorLevel& level : cmd::kQrErrorLevels)
        m_level->addItem(QString::fromLatin1(level.text.data(), static_cast<qsizetype>(level.text.size())));
    m_level->setCurrentIndex(cmd::kQrLevelOpening);
    (new QHBoxLayout(levelBox))->addWidget(m_level);
    auto* scaleBox = new QGroupBox(TranslateQ("amplification:"), this);
    m_scale = Named(new QComboBox(scaleBox), "scale");
    for (int s = cmd::kQrScaleMin; s <= cmd::kQrScaleMax; ++s)
        m_scale->addItem(QString::number(s));
    m_scale->setCurrentIndex(cmd::kQrScaleOpening - cmd::kQrScaleMin);
    (new QHBoxLayout(scaleBox))->addWidget(m_scale);

    m_text = Named(new QPlainTextEdit(QString::fromUtf8(cmd::kQrTextOpening.data(), cmd::kQrTextOpening.size()), this),
                   "text");
    m_cut = Named(new QCheckBox(TranslateQ("Cut"), this), "cut");
    QPushButton* send = KeyedButton(this, "send", "Send Data");
    QPushButton* clear = KeyedButton(this, "clear", "Clear");
    QPushButton* generate = KeyedButton(this, "generate", "Generate");
    QPushButton* back = KeyedButton(this, "back", "Back");

    auto* previewBox = new QGroupBox(this);
    m_preview = Named(new QLabel(previewBox), "preview");
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_preview->setMinimumSize(240, 240);
    (new QVBoxLayout(previewBox))->addWidget(m_preview);

    auto* left = new QVBoxLayout;
    left->addWidget(levelBox);
    left->addWidget(scaleBox);
    left->addWidget(m_text, 1);
    left->addWidget(m_cut);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {send, clear, generate, back})
        buttons->addWidget(b);
    left->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(previewBox, 1);

    connect(send, &QPushButton::clicked, this, &CBarCodeDialog::onSend);
    // Clearing is no change to draw: the preview stays until the next text is typed.
    connect(clear, &QPushButton::clicked, this, [this] {
        const QSignalBlocker quiet(m_text);
        m_text->clear();
    });
    connect(generate, &QPushButton::clicked, this, &CBarCodeDialog::makePreview);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_level, &QComboBox::currentIndexChanged, this, &CBarCodeDialog::makePreview);
    connect(m_scale, &QComboBox::currentIndexChanged, this, &CBarCodeDialog::makePreview);
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
        makePreview();
    });
}

QPixmap CBarCodeDialog::preview() const
{
    return m_preview->pixmap();
}

std::string CBarCodeDialog::text() const
{
    return m_text->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
}

void CBarCodeDialog::makePreview()
{
    if (m_text->toPlainText().isEmpty())
        return; // nothing to draw; sending says so
    const cmd::QrPreview::Result made =
        m_previewMaker.make(text(), quorlin::Console().inputCodePage, m_level->currentText().toStdString(),
                            m_scale->currentText().toStdString());
    ShowEntry(m_level, made.keys.level);
    ShowEntry(m_scale, made.keys.scale);
    switch (made.outcome) {
    case cmd::QrPreview::Outcome::NoLibrary:
        m_preview->clear();
        break;
    case cmd::QrPreview::Outcome::Failed:
        quorlin::ui::InfoBox(this, TranslateQ("Can't create bitmap"));
        break;
    case cmd::QrPreview::Outcome::Made:
        // Read afresh each time (QPixmap::load would serve a cached picture of the same file
        // written within the same clock tick); one that cannot be read leaves the previous preview.
        if (QImage picture; picture.load(QString::fromStdString(made.bitmap.string())))
            m_preview->setPixmap(QPixmap::fromImage(picture));
        break;
    }
}

void CBarCodeDialog::onSend()
{
    const cmd::QrOptions options{m_level->currentIndex(), m_scale->currentIndex() + cmd::kQrScaleMin,
                                 m_cut->isChecked()};
    quorlin::ui::SendBuilt(this, cmd::PrintQrCode(text(), options, quorlin::Console().inputCodePage));
}
