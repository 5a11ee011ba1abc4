#include "ui/main/ComposerPanel.h"

#include "console/CodePage.h"
#include "console/Composer.h"
#include "console/ConsoleState.h"
#include "console/Settings.h"
#include "ui/main/CDropEdit.h"
#include "ui/common/InfoBox.h"
#include "ui/common/NumberBox.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using quorlin::ui::InfoBox;
using quorlin::ui::TranslateQ;

namespace {

constexpr const char* kHexError = "Hexadecimal character input Error!";

} // namespace

ComposerPanel::ComposerPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("composerPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(buildOptionsRow());
    layout->addLayout(buildAutomaticRow());

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("pages"));
    for (const char* page : {"  1", "  2", "  3"})
        m_tabs->addTab(QString::fromLatin1(page));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_edit = new CDropEdit(this);
    m_edit->setObjectName(QStringLiteral("composer"));
    m_edit->setMinimumHeight(150);
    m_edit->document()->setMaximumBlockCount(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_edit, 1);

    connect(m_tabs, &QTabBar::currentChanged, this, &ComposerPanel::onPageChanged);
    connect(m_edit, &CDropEdit::fileDropped, this, &ComposerPanel::openTextFile);
    connect(m_edit, &CDropEdit::textChanged, this, &ComposerPanel::contentChanged);
    connect(m_hex, &QCheckBox::toggled, this, &ComposerPanel::contentChanged);
}

QLayout* ComposerPanel::buildOptionsRow()
{
    auto* row = new QHBoxLayout;
    auto* rep = m_texts.add(new QLabel(QString::fromUtf8("次数:"), this), "Rep:");
    m_count = new QLineEdit(QStringLiteral("1"), this);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setFixedWidth(48);
    auto* upDown = new QVBoxLayout;
    upDown->setSpacing(0);
    for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* step = new QToolButton(this);
        step->setArrowType(arrow);
        step->setFixedSize(18, 11);
        step->setObjectName(delta > 0 ? QStringLiteral("countUp") : QStringLiteral("countDown"));
        connect(step, &QToolButton::clicked, this, [this, d = delta] { onCountStep(d); });
        upDown->addWidget(step);
    }
    m_numbering = new QCheckBox(QStringLiteral("NO."), this);
    m_numbering->setObjectName(QStringLiteral("numbering"));
    m_hex = new QCheckBox(QStringLiteral("HEX"), this);
    m_hex->setObjectName(QStringLiteral("hex"));
    auto* clear = m_texts.add(new QPushButton(QString::fromUtf8("清空"), this), "Clear");
    clear->setObjectName(QStringLiteral("clear"));
    row->addWidget(m_texts.add(new QLabel(QString::fromUtf8("打印内容:"), this), "Content:"));
    row->addStretch();
    row->addWidget(rep);
    row->addWidget(m_count);
    row->addLayout(upDown);
    row->addWidget(m_numbering);
    row->addWidget(m_hex);
    row->addWidget(clear);
    connect(clear, &QPushButton::clicked, this, &ComposerPanel::onClear);
    connect(m_hex, &QCheckBox::clicked, this, &ComposerPanel::onHexToggled);
    return row;
}

QLayout* ComposerPanel::buildAutomaticRow()
{
    auto* row = new QHBoxLayout;
    m_autoSend = m_texts.add(new QCheckBox(QString::fromUtf8("自动发送"), this), "AutoSend");
    m_autoSend->setObjectName(QStringLiteral("autoSend"));
    m_period = new QLineEdit(QStringLiteral("500"), this);
    m_period->setObjectName(QStringLiteral("period"));
    m_period->setFixedWidth(60);
    m_cutPaper = m_texts.add(new QCheckBox(QStringLiteral("CutPaper"), this), "CutPaper");
    m_cutPaper->setObjectName(QStringLiteral("cutPaper"));
    row->addWidget(m_autoSend);
    row->addWidget(m_texts.add(new QLabel(QString::fromUtf8("周期:"), this), "Cyc"));
    row->addWidget(m_period);
    row->addWidget(new QLabel(QStringLiteral("ms"), this));
    row->addWidget(m_cutPaper);
    row->addStretch();
    connect(m_autoSend, &QCheckBox::clicked, this, &ComposerPanel::autoSendToggled);
    return row;
}

std::optional<ComposerPanel::Values> ComposerPanel::takeValues()
{
    Values v;
    v.text = text();
    v.hex = m_hex->isChecked();
    v.numbering = m_numbering->isChecked();
    v.autoSend = m_autoSend->isChecked();
    v.cutPaper = m_cutPaper->isChecked();
    const auto count = quorlin::ui::TakeWholeNumber(this, m_count);
    const auto period = count ? quorlin::ui::TakeWholeNumber(this, m_period, std::pair{1, 65535}) : std::nullopt;
    if (!period)
        return std::nullopt;
    v.count = *count;
    v.period = *period;
    return v;
}

QString ComposerPanel::text() const
{
    // The printer expects CR LF line ends, as the composer's Enter key gives them.
    return m_edit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void ComposerPanel::setText(const QString& crlfText)
{
    m_edit->setPlainText(QString(crlfText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

bool ComposerPanel::hex() const
{
    return m_hex->isChecked();
}

std::optional<std::string> ComposerPanel::encoded(const QString& text, int codePage)
{
    auto bytes = quorlin::EncodeCodePage(codePage, text.toStdString());
    if (!bytes)
        InfoBox(this, TranslateQ("The input code page %1 cannot be converted on this system!").arg(codePage));
    return bytes;
}

std::optional<std::string> ComposerPanel::sendBlock(const Values& values, int codePage)
{
    if (values.text.isEmpty()) {
        InfoBox(this, TranslateQ("The input data is empty!"));
        return std::nullopt;
    }
    if (!values.hex)
        return encoded(values.text, codePage);
    // Hexadecimal digits are ASCII in every code page, so they are read from the text itself.
    std::string block = quorlin::ParseHex(values.text.toStdString());
    if (block.empty()) {
        InfoBox(this, TranslateQ(kHexError));
        return std::nullopt;
    }
    return block;
}

std::optional<std::string> ComposerPanel::autoBlock(const Values& values, int codePage)
{
    std::string typed;
    if (!values.cutPaper && !values.hex && !values.text.isEmpty()) {
        const auto bytes = encoded(values.text, codePage);
        if (!bytes)
            return std::nullopt;
        typed = *bytes;
    } else {
        typed = values.text.toStdString();
    }
    const quorlin::AutoBlock block = quorlin::BuildAutoBlock(values.cutPaper, values.hex, typed);
    if (block.error == quorlin::AutoBlockError::EmptyInput) {
        InfoBox(this, TranslateQ("The input data is empty!"));
        return std::nullopt;
    }
    if (block.error == quorlin::AutoBlockError::HexError) {
        InfoBox(this, TranslateQ("Hexadecimal character input Error！"));
        return std::nullopt;
    }
    return block.bytes;
}

void ComposerPanel::setAutoSendChecked(bool on)
{
    m_autoSend->setChecked(on);
}

void ComposerPanel::onHexToggled(bool on)
{
    const QString typed = text();
    if (typed.isEmpty())
        return;
    const int codePage = quorlin::Console().inputCodePage;
    if (on) {
        const auto bytes = encoded(typed, codePage);
        if (!bytes) {
            m_hex->setChecked(false);
            return;
        }
        setText(QString::fromStdString(quorlin::FormatHexDisplay(*bytes)));
        return;
    }
    // Back to text through the same code page, so HEX on then off gives the typed text back.
    const std::string bytes = quorlin::ParseHex(typed.toStdString());
    const auto decoded = bytes.empty() ? std::nullopt : quorlin::DecodeCodePage(codePage, bytes);
    if (!decoded) {
        InfoBox(this, TranslateQ(kHexError));
        return;
    }
    setText(QString::fromStdString(*decoded));
}

void ComposerPanel::onClear()
{
    m_pages[static_cast<std::size_t>(m_page)].first.clear();
    setText(QString());
    emit cleared();
}

void ComposerPanel::onCountStep(int delta)
{
    bool ok = false;
    int count = m_count->text().trimmed().toInt(&ok);
    if (!ok)
        count = 1;
    count = delta > 0 ? count + 1 : std::max(1, count - 1);
    m_count->setText(QString::number(count));
}

void ComposerPanel::onPageChanged(int page)
{
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return;
    m_pages[static_cast<std::size_t>(m_page)] = {text(), m_hex->isChecked()};
    m_page = page;
    const auto& [pageText, pageHex] = m_pages[static_cast<std::size_t>(page)];
    setText(pageText);
    m_hex->setChecked(pageHex);
}

bool ComposerPanel::openTextFile(const QString& path)
{
    bool ok = false;
    const std::string bytes = quorlin::ReadFileBytes(path.toStdString(), &ok);
    if (!ok) {
        InfoBox(this, TranslateQ("Cannot open the file %1.").arg(path));
        return false;
    }
    setText(QString::fromStdString(quorlin::LocaleToUtf8(bytes)));
    emit fileOpened(path);
    return true;
}

bool ComposerPanel::saveTextFile(const QString& path)
{
    QFile file(path);
    const std::string bytes = quorlin::Utf8ToLocale(text().toStdString());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        InfoBox(this, TranslateQ("Cannot write the file %1.").arg(path));
        return false;
    }
    return true;
}

void ComposerPanel::newText()
{
    setText(QString());
}

void ComposerPanel::selectAll()
{
    m_edit->selectAll();
    m_edit->ensureCursorVisible();
}

void ComposerPanel::retranslate()
{
    m_texts.apply();
}
