// The main window's composer, automatic sending, quick commands and text-file commands.
#include "ui/CTrellanDlg.h"

#include "console/CodePage.h"
#include "console/Composer.h"
#include "console/ConsoleState.h"
#include "console/Paths.h"
#include "console/QuickCommands.h"
#include "console/Settings.h"
#include "link/PrinterLink.h"
#include "ui/CDropEdit.h"
#include "ui/CommonLook.h"
#include "ui/InfoBox.h"
#include "ui/UiText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>

using quorlin::ui::InfoBox;
using quorlin::ui::TranslateQ;

namespace {

constexpr const char* kHexError = "Hexadecimal character input Error!";

// Busy pointer while a Send's repetitions run on the window's thread.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

QString CTrellanDlg::composerText() const
{
    // The printer expects CR LF line ends, as the composer's Enter key gives them.
    return m_composer->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void CTrellanDlg::setComposerText(const QString& crlfText)
{
    m_composer->setPlainText(QString(crlfText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

std::optional<std::string> CTrellanDlg::composerBytes()
{
    const int codePage = quorlin::Console().inputCodePage;
    auto bytes = quorlin::EncodeCodePage(codePage, m_values.text.toStdString());
    if (!bytes)
        InfoBox(this, TranslateQ("The input code page %1 cannot be converted on this system!").arg(codePage));
    return bytes;
}

void CTrellanDlg::onSend()
{
    if (!takeValues())
        return;
    refreshHardwareFlow();
    if (m_values.text.isEmpty()) {
        InfoBox(this, TranslateQ("The input data is empty!"));
        return;
    }
    quorlin::Repetition plan;
    if (m_values.hex) {
        // Hexadecimal digits are ASCII in every code page, so they are read from the text itself.
        plan.block = quorlin::ParseHex(m_values.text.toStdString());
        if (plan.block.empty()) {
            InfoBox(this, TranslateQ(kHexError));
            return;
        }
    } else {
        auto bytes = composerBytes();
        if (!bytes)
            return;
        plan.block = std::move(*bytes);
    }
    restartIdleTimer();
    plan.count = m_values.count;
    plan.numbering = m_values.numbering;
    if (m_values.stamp)
        plan.stamp = m_values.dateText.toStdString();
    BusyCursor busy;
    quorlin::RunRepetitions(
        plan, [this](std::string_view bytes) { send(bytes); }, [] { quorlin::ShowStatus(); });
}

void CTrellanDlg::onHexToggled(bool on)
{
    m_values.text = composerText();
    if (m_values.text.isEmpty())
        return;
    if (on) {
        const auto bytes = composerBytes();
        if (!bytes) {
            m_hex->setChecked(false);
            return;
        }
        setComposerText(QString::fromStdString(quorlin::FormatHexDisplay(*bytes)));
    } else {
        const std::string bytes = quorlin::ParseHex(m_values.text.toStdString());
        if (bytes.empty()) {
            InfoBox(this, TranslateQ(kHexError));
            return;
        }
        setComposerText(QString::fromStdString(quorlin::LocaleToUtf8(bytes)));
    }
    m_values.hex = on;
    m_values.text = composerText();
}

void CTrellanDlg::onClear()
{
    m_values.text.clear();
    m_pages[static_cast<std::size_t>(m_page)].first.clear();
    setComposerText(QString());
    quorlin::ResetSentTotal();
}

void CTrellanDlg::onCountStep(int delta)
{
    bool ok = false;
    int count = m_count->text().trimmed().toInt(&ok);
    if (!ok)
        count = m_values.count;
    count = delta > 0 ? count + 1 : std::max(1, count - 1);
    m_values.count = count;
    m_count->setText(QString::number(count));
}

void CTrellanDlg::onPageChanged(int page)
{
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return;
    m_pages[static_cast<std::size_t>(m_page)] = {composerText(), m_hex->isChecked()};
    m_page = page;
    const auto& [text, hex] = m_pages[static_cast<std::size_t>(page)];
    setComposerText(text);
    m_hex->setChecked(hex);
    m_values.text = text;
    m_values.hex = hex;
}

void CTrellanDlg::onAutoSendToggled(bool on)
{
    if (!on) {
        m_autoSender.Stop();
        m_send->setEnabled(true);
        return;
    }
    if (!takeValues())
        return; // the box stays ticked without a worker until it is cleared
    m_send->setEnabled(false);
    const quorlin::AutoBlock block = quorlin::BuildAutoBlock(m_cutPaper->isChecked(), m_values.hex,
                                                             quorlin::Utf8ToLocale(m_values.text.toStdString()));
    if (block.error == quorlin::AutoBlockError::EmptyInput) {
        InfoBox(this, TranslateQ("The input data is empty!"));
        return;
    }
    if (block.error == quorlin::AutoBlockError::HexError) {
        InfoBox(this, TranslateQ("Hexadecimal character input Error！"));
        return;
    }
    refreshHardwareFlow();
    m_autoSender.Start(block.bytes, std::chrono::milliseconds(m_values.period));
}

void CTrellanDlg::onOpenDrawer()
{
    const bool sent = send(quorlin::kDrawerKick);
    quorlin::SetStatusText(quorlin::TranslateU8(sent ? "Open the cash box success" : "Failed to open the cash box"));
    quorlin::ShowStatus();
}

void CTrellanDlg::onCutPaper()
{
    send(quorlin::kCutPaper);
}

void CTrellanDlg::onTraditional()
{
    if (!takeValues())
        return;
    const auto file = quorlin::TraditionalSampleFile(quorlin::paths::DataDir(), quorlin::Console().printerClass);
    bool ok = false;
    const std::string sample = file.empty() ? std::string() : quorlin::ReadFileBytes(file, &ok);
    if (!ok) {
        InfoBox(this, TranslateQ("Cannot open the file %1.").arg(QString::fromStdString(file.string())));
        return;
    }
    send(sample);
    send(quorlin::kCutPaper);
}

void CTrellanDlg::onSelfTest()
{
    send(quorlin::kSelfTestPage);
}

void CTrellanDlg::onFactoryReset()
{
    send(quorlin::kFactoryReset);
}

void CTrellanDlg::onNewText()
{
    m_values.text.clear();
    setComposerText(QString());
}

bool CTrellanDlg::openTextFile(const QString& path)
{
    bool ok = false;
    const std::string bytes = quorlin::ReadFileBytes(path.toStdString(), &ok);
    if (!ok) {
        InfoBox(this, TranslateQ("Cannot open the file %1.").arg(path));
        return false;
    }
    quorlin::Console().setLastChosenFile(path.toStdString());
    m_values.text = QString::fromStdString(quorlin::LocaleToUtf8(bytes));
    setComposerText(m_values.text);
    return true;
}

bool CTrellanDlg::saveTextFile(const QString& path)
{
    QFile file(path);
    const std::string bytes = quorlin::Utf8ToLocale(composerText().toStdString());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        InfoBox(this, TranslateQ("Cannot write the file %1.").arg(path));
        return false;
    }
    return true;
}

void CTrellanDlg::onOpenText()
{
    const QString path = QFileDialog::getOpenFileName(this, TranslateQ("Open"), QString(),
                                                      QStringLiteral("Text Files(*.txt) (*.txt);;All Files(*.*) (*)"));
    if (!path.isEmpty())
        openTextFile(path);
    m_fileItemsRenamed = true;
    updateFileItems();
}

// Save and Save As without a remembered file: ask where, write there, remember nothing.
static QString AskSavePath(QWidget* parent, const QString& title)
{
    QFileDialog dialog(parent, title, QString(), QStringLiteral("Text Files(*.txt) (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

void CTrellanDlg::onSaveText()
{
    if (!takeValues())
        return;
    const QString remembered = QString::fromStdString(quorlin::Console().lastChosenFile());
    const QString path = remembered.isEmpty() ? AskSavePath(this, TranslateQ("Save")) : remembered;
    if (!path.isEmpty())
        saveTextFile(path);
}

void CTrellanDlg::onSaveTextAs()
{
    if (!takeValues())
        return;
    const QString path = AskSavePath(this, TranslateQ("Save As"));
    if (!path.isEmpty())
        saveTextFile(path);
}

void CTrellanDlg::onCloseText()
{
    if (quorlin::Console().lastChosenFile().empty())
        return;
    quorlin::Console().setLastChosenFile({});
    onNewText();
    m_fileItemsRenamed = false;
    updateFileItems();
}

void CTrellanDlg::updateFileItems()
{
    const QString path = QString::fromStdString(quorlin::Console().lastChosenFile());
    const QString suffix = m_fileItemsRenamed ? QStringLiteral(" (%1)").arg(path) : QString();
    m_saveAction->setText(TranslateQ("Save") + suffix);
    m_closeAction->setText(TranslateQ("Close") + suffix);
}

void CTrellanDlg::onSelectAll()
{
    m_composer->selectAll();
    m_composer->ensureCursorVisible();
}

void CTrellanDlg::onFileDropped(const QString& path)
{
    openTextFile(path);
}

void CTrellanDlg::showAbout()
{
    QMessageBox box(this);
    box.setWindowTitle(TranslateQ("About Quorlin printer test"));
    box.setIconPixmap(quorlin::ui::PrinterPicture(48));
    box.setText(QString::fromUtf8("Quorlin printer test，V1.1"));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
