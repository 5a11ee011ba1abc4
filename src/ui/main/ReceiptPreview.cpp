#include "ui/main/ReceiptPreview.h"

#include "console/CodePage.h"
#include "console/Composer.h"
#include "console/ConsoleState.h"
#include "preview/BackgroundPreviewer.h"
#include "ui/main/ComposerPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using quorlin::ui::TranslateQ;
namespace preview = quorlin::preview;

namespace {

constexpr int kPauseMs = 300; // after the last keystroke

// The printer's dots as a one-bit image: white paper, black dots.
QImage ToImage(const quorlin::vprinter::Bitmap& bitmap)
{
    QImage image(bitmap.width, bitmap.height, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    for (int y = 0; y < bitmap.height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < bitmap.width; ++x)
            if (bitmap.Get(x, y))
                line[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
    }
    return image;
}

QColor KindColour(preview::CommandKind kind)
{
    switch (kind) {
    case preview::CommandKind::Done:
        return {};
    case preview::CommandKind::Noted:
        return QColor(150, 100, 0);
    case preview::CommandKind::Unknown:
        return QColor(170, 0, 120);
    case preview::CommandKind::Error:
        return QColor(200, 0, 0);
    }
    return {};
}

} // namespace

// What the previewer's thread hands to the window: everything already in words and pixels.
struct ReceiptPreview::Shown {
    std::uint64_t ticket = 0;
    QString summary;
    QImage picture;
    std::vector<std::pair<QString, preview::CommandKind>> commands;
};

ReceiptPreview::ReceiptPreview(ComposerPanel* composer, QWidget* parent) : QDialog(parent), m_composer(composer)
{
    setObjectName(QStringLiteral("receiptPreview"));
    setModal(false);
    resize(1040, 680);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paper"));
    m_paper->addItem(QStringLiteral("58 mm"), preview::kPaper58Dots);
    m_paper->addItem(QStringLiteral("80 mm"), preview::kPaper80Dots);
    m_paper->setCurrentIndex(preview::PaperDotsForClass(quorlin::Console().printerClass) == preview::kPaper58Dots ? 0
                                                                                                                  : 1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_summary, 1);
    top->addWidget(m_texts.add(new QLabel(this), "Paper:"));
    top->addWidget(m_paper);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_picture);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_commands = new QListWidget(this);
    m_commands->setObjectName(QStringLiteral("commands"));
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_scroll);
    split->addWidget(m_commands);
    split->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    connect(m_pause, &QTimer::timeout, this, &ReceiptPreview::render);
    connect(m_paper, &QComboBox::currentIndexChanged, this, &ReceiptPreview::schedule);
    connect(composer, &ComposerPanel::contentChanged, this, &ReceiptPreview::schedule);

    // The previewer's thread only builds the words and the image; the window takes them on its
    // own thread. A result for an older request than the newest is dropped there.
    m_previewer = std::make_unique<preview::BackgroundPreviewer>([this](preview::BackgroundPreviewer::Result r) {
        auto shown = std::make_shared<Shown>();
        shown->ticket = r.ticket;
        shown->summary = QString::fromStdString(preview::Summary(r.preview));
        shown->picture = ToImage(r.picture);
        for (const preview::CommandLine& line : r.preview.commands)
            shown->commands.emplace_back(QString::fromStdString(line.Text()), line.kind);
        if (r.preview.unlistedCommands > 0)
            shown->commands.emplace_back(
                TranslateQ("... %1 more").arg(static_cast<qulonglong>(r.preview.unlistedCommands)),
                preview::CommandKind::Done);
        QMetaObject::invokeMethod(
            this, [this, shown] { showResult(*shown); }, Qt::QueuedConnection);
    });
    m_texts.apply();
    setWindowTitle(TranslateQ("Receipt preview"));
}

ReceiptPreview::~ReceiptPreview() = default;

bool ReceiptPreview::drawing() const
{
    return m_previewer->Busy();
}

void ReceiptPreview::retranslate()
{
    m_texts.apply();
    setWindowTitle(TranslateQ("Receipt preview"));
    schedule(); // the summary and the command list are words too
}

void ReceiptPreview::schedule()
{
    if (isVisible())
        m_pause->start();
}

void ReceiptPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    render();
}

void ReceiptPreview::render()
{
    if (!m_composer)
        return;
    const QString text = m_composer->text();
    if (text.isEmpty())
        return showProblem(TranslateQ("The input data is empty!"));
    const int codePage = quorlin::Console().inputCodePage;
    std::optional<std::string> bytes;
    if (m_composer->hex()) {
        bytes = quorlin::ParseHex(text.toStdString());
        if (bytes->empty())
            return showProblem(TranslateQ("Hexadecimal character input Error!"));
    } else {
        bytes = quorlin::EncodeCodePage(codePage, text.toStdString());
        if (!bytes)
            return showProblem(TranslateQ("The input code page %1 cannot be converted on this system!").arg(codePage));
    }
    const preview::Setup setup{m_paper->currentData().toInt(), preview::PrinterLanguageForCodePage(codePage)};
    m_requested = m_previewer->Request(std::move(*bytes), setup);
}

void ReceiptPreview::showResult(const Shown& shown)
{
    if (shown.ticket != m_requested)
        return;
    m_summary->setText(shown.summary);
    m_picture->setPixmap(QPixmap::fromImage(shown.picture));
    // The whole width of the paper stays in view.
    m_scroll->setMinimumWidth(shown.picture.width() + m_scroll->verticalScrollBar()->sizeHint().width() +
                              2 * m_scroll->frameWidth() + 16);
    m_commands->clear();
    for (const auto& [text, kind] : shown.commands) {
        auto* item = new QListWidgetItem(text, m_commands);
        item->setToolTip(text);
        if (const QColor colour = KindColour(kind); colour.isValid())
            item->setForeground(colour);
    }
    emit rendered();
}

void ReceiptPreview::showProblem(const QString& problem)
{
    m_requested = 0; // a preview still being drawn is of text that is gone
    m_summary->setText(problem);
    m_picture->clear();
    m_commands->clear();
    emit rendered();
}
