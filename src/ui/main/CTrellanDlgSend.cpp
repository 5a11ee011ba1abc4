// The main window's sends: the composer's Send, automatic sending, the traditional sample, the
// factory reset, and the composer's text-file commands.
#include "ui/main/CTrellanDlg.h"

#include "console/Composer.h"
#include "console/ConsoleState.h"
#include "console/Paths.h"
#include "console/QuickCommands.h"
#include "link/PrinterJobs.h"
#include "ui/main/ComposerPanel.h"
#include "ui/common/InfoBox.h"
#include "ui/common/LinkRunner.h"
#include "ui/main/QuickCommandsPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

using quorlin::ui::InfoBox;
using quorlin::ui::TranslateQ;

void CTrellanDlg::onSend()
{
    if (!takeValues())
        return;
    const auto values = m_composer->takeValues();
    auto block = values ? m_composer->sendBlock(*values, quorlin::Console().inputCodePage) : std::nullopt;
    if (!block)
        return;
    quorlin::Repetition plan;
    plan.block = std::move(*block);
    plan.count = values->count;
    plan.numbering = values->numbering;
    if (m_stamp->isChecked())
        plan.stamp = m_date->text().toStdString();
    restartIdleTimer();
    runJob(quorlin::jobs::SendRepetitions(std::move(plan)));
}

void CTrellanDlg::onAutoSendToggled(bool on)
{
    if (!on) {
        if (m_autoSender)
            m_autoSender->Stop();
        m_quick->button("send")->setEnabled(true);
        return;
    }
    if (!takeValues())
        return; // the box stays ticked without a worker until it is cleared
    m_quick->button("send")->setEnabled(false);
    const auto values = m_composer->takeValues();
    const auto block = values ? m_composer->autoBlock(*values, quorlin::Console().inputCodePage) : std::nullopt;
    if (!block)
        return;
    postConfiguration();
    if (!m_autoSender) {
        // Each automatic send waits its turn on the link worker, so it never interleaves a job.
        m_autoSender = std::make_unique<quorlin::AutoSender>(
            quorlin::AutoSendHooks{[runner = m_runner](std::string_view bytes) {
                                       return runner->call([bytes] { return quorlin::SendData(bytes); }).ok();
                                   },
                                   [] { return quorlin::StatusText(); },
                                   [](const std::string& line) {
                                       quorlin::SetStatusText(line);
                                       quorlin::ShowStatus();
                                   },
                                   [] { return quorlin::SentTotal(); }, nullptr});
    }
    m_autoSender->Start(*block, std::chrono::milliseconds(values->period));
}

void CTrellanDlg::onTraditional()
{
    if (!takeValues())
        return;
    const auto file = quorlin::TraditionalSampleFile(quorlin::paths::DataDir(), quorlin::Console().printerClass);
    std::string why = "no printer class chosen";
    auto sample = file.empty() ? nullptr : quorlin::jobs::OpenFileForSending(file, why);
    if (!sample) {
        InfoBox(this, TranslateQ("Cannot open the file %1.").arg(QString::fromStdString(file.string())) + "\n" +
                          QString::fromStdString(why));
        return;
    }
    runJob(quorlin::jobs::PrintTraditionalSample(std::move(sample)));
}

void CTrellanDlg::onFactoryReset()
{
    if (!quorlin::ui::ConfirmBox(this, TranslateQ("Restore the printer's factory settings? It forgets every setting "
                                                  "stored in it: network address, code page, print width and the "
                                                  "other settings made with this tool.")))
        return;
    runJob(quorlin::jobs::SendFixed(quorlin::kFactoryReset));
}

bool CTrellanDlg::openTextFile(const QString& path)
{
    return m_composer->openTextFile(path);
}

bool CTrellanDlg::saveTextFile(const QString& path)
{
    return m_composer->saveTextFile(path);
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
    m_composer->newText();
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
