#include "ui/firmware/UpgradeDialog.h"

#include "firmware/UpgradeJob.h"
#include "ui/main/CDropEdit.h"
#include "ui/common/CommonLook.h"
#include "ui/common/InfoBox.h"
#include "ui/common/LinkRunner.h"
#include "ui/common/UiText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace fw = quorlin::firmware;
using quorlin::ui::TranslateQ;

namespace {

std::optional<quorlin::PortKind> PortKindOf(int index)
{
    if (index < static_cast<int>(quorlin::PortKind::LPT) || index > static_cast<int>(quorlin::PortKind::NET))
        return std::nullopt;
    return static_cast<quorlin::PortKind>(index);
}

std::filesystem::path LocalPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool HasUrls(const QMimeData* mime)
{
    return mime && mime->hasUrls();
}

} // namespace

UpgradeDialog::UpgradeDialog(int languageIndex, int portKind, QWidget* parent)
    : QDialog(parent), m_language(languageIndex == 0 ? fw::MessageLanguage::English : fw::MessageLanguage::Chinese),
      m_port(PortKindOf(portKind))
{
    setObjectName(QStringLiteral("UpgradeDialog"));
    setWindowTitle(TranslateQ("Program upgrade"));
    setAcceptDrops(true);
    quorlin::ui::ApplyCommonLook(this);
    buildControls();
    setIdle(true);
    m_upgrade->setEnabled(false);

    connect(m_open, &QPushButton::clicked, this, &UpgradeDialog::onOpen);
    connect(m_upgrade, &QPushButton::clicked, this, &UpgradeDialog::onUpgrade);
    connect(m_stop, &QPushButton::clicked, this, &UpgradeDialog::onStop);
}

UpgradeDialog::~UpgradeDialog()
{
    // A firmware transfer nobody watches any more is not left running.
    if (m_report && m_runner)
        m_runner->stop();
}

void UpgradeDialog::buildControls()
{
    auto* fileGroup = new QGroupBox(TranslateQ("Select the firmware upgrade file"), this);
    m_path = new QPlainTextEdit(fileGroup);
    m_path->setObjectName(QStringLiteral("path"));
    m_path->setReadOnly(true);
    m_path->setAcceptDrops(false); // drops go to the dialog, which checks them
    m_path->setPlaceholderText(TranslateQ("(Drag and drop files into this window)"));
    m_path->setFixedHeight(m_path->fontMetrics().lineSpacing() * 3 + 12);
    m_open = new QPushButton(TranslateQ("Open firmware"), fileGroup);
    m_open->setObjectName(QStringLiteral("openFirmware"));
    auto* fileRow = new QGridLayout(fileGroup);
    fileRow->addWidget(m_path, 0, 0);
    fileRow->addWidget(m_open, 0, 1, Qt::AlignTop);
    fileRow->setColumnStretch(0, 1);

    auto* upgradeGroup = new QGroupBox(TranslateQ("Start the firmware upgrade"), this);
    m_progress = new QProgressBar(upgradeGroup);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_upgrade = new QPushButton(TranslateQ("Upgrade"), upgradeGroup);
    m_upgrade->setObjectName(QStringLiteral("upgrade"));
    m_stop = new QPushButton(quorlin::ui::TranslateInContextQ(quorlin::ui::kJobContext, "Stop"), upgradeGroup);
    m_stop->setObjectName(QStringLiteral("stop"));
    m_stop->setCursor(Qt::ArrowCursor);
    auto* upgradeRow = new QGridLayout(upgradeGroup);
    upgradeRow->addWidget(m_progress, 0, 0, 1, 3);
    upgradeRow->addWidget(m_upgrade, 1, 1);
    upgradeRow->addWidget(m_stop, 1, 2);
    upgradeRow->setColumnStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileGroup);
    layout->addWidget(upgradeGroup);
    setMinimumWidth(480);
}

void UpgradeDialog::setIdle(bool idle)
{
    m_open->setEnabled(idle);
    m_upgrade->setEnabled(idle);
    m_stop->setEnabled(!idle);
}

void UpgradeDialog::showMessage(const char* text)
{
    // The step suffix and the reply bytes go on a line of their own.
    quorlin::ui::InfoBox(this, QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void UpgradeDialog::refuse(const fw::LocalText& message)
{
    m_path->clear();
    m_upgrade->setEnabled(false);
    showMessage(message.In(m_language));
}

void UpgradeDialog::takeFile(const QString& path, const fw::LocalText& notAFileMessage)
{
    fw::FirmwareRefusal refusal;
    if (!fw::LoadCheckedFirmware(LocalPath(path), refusal)) {
        const bool notAFile =
            refusal.problem == fw::LoadProblem::Missing || refusal.problem == fw::LoadProblem::NotAFile;
        refuse(notAFile ? notAFileMessage : fw::kInvalidFileText);
        return;
    }
    m_path->setPlainText(path);
    m_upgrade->setEnabled(true);
}

void UpgradeDialog::onOpen()
{
    m_open->setEnabled(false);
    const QString filter = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(fw::kOpenFileFilter.In(m_language)),
                                                         QString::fromUtf8(fw::kOpenFilePattern));
    const QString path =
        QFileDialog::getOpenFileName(this, QString::fromUtf8(fw::kOpenFileTitle.In(m_language)), QString(), filter);
    // Cancelled: the path text and Upgrade stay as they were.
    if (!path.isEmpty())
        takeFile(path, fw::kInvalidFileText);
    m_open->setEnabled(true);
}

void UpgradeDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (!transferRunning() && HasUrls(event->mimeData()))
        event->acceptProposedAction();
}

void UpgradeDialog::dragMoveEvent(QDragMoveEvent* event)
{
    if (!transferRunning() && HasUrls(event->mimeData()))
        event->acceptProposedAction();
}

void UpgradeDialog::dropEvent(QDropEvent* event)
{
    if (transferRunning() || !HasUrls(event->mimeData()))
        return;
    event->acceptProposedAction();
    try {
        takeDroppedItems(event->mimeData()->urls());
    } catch (const std::exception& e) {
        quorlin::ui::InfoBox(this, QString::fromLocal8Bit(e.what()));
    }
}

void UpgradeDialog::takeDroppedItems(const QList<QUrl>& urls)
{
    if (urls.size() != 1) {
        m_upgrade->setEnabled(false);
        showMessage(fw::kSingleFileText.In(m_language));
        return;
    }
    m_path->clear();
    const QUrl& item = urls.constFirst();
    // Links (symbolic and desktop links) lead to their target; a folder or a missing item is no file.
    const QString file = item.isLocalFile() ? CDropEdit::ResolveDroppedItem(item.toLocalFile()) : QString();
    if (file.isEmpty()) {
        refuse(fw::kWrongItemText);
        return;
    }
    takeFile(file, fw::kWrongItemText);
}

void UpgradeDialog::onUpgrade()
{
    setIdle(false);
    fw::FirmwareRefusal refusal;
    auto firmware = fw::LoadCheckedFirmware(LocalPath(m_path->toPlainText()), refusal);
    if (!firmware) {
        setIdle(true);
        refuse(fw::kInvalidFileText);
        return;
    }
    auto* runner = quorlin::ui::LinkRunner::Current();
    auto report = std::make_shared<fw::UpgradeReport>();
    const auto job = fw::UpgradeFirmware({std::move(*firmware), m_port, m_language, {}}, report);
    m_progress->setValue(0);
    // The dialog's own bar is the one that shows the transfer; the windows' job bars stay hidden.
    const bool started = runner && runner->start(
                                       job,
                                       [self = QPointer(this)](const quorlin::LinkResult&) {
                                           if (self)
                                               self->onFinished();
                                       },
                                       quorlin::ui::LinkRunner::Display::Starter);
    if (!started) {
        setIdle(true); // the runner said why in the status area
        return;
    }
    m_report = std::move(report);
    m_runner = runner;
    m_progressConnection = connect(runner, &quorlin::ui::LinkRunner::progress, this, [this](qint64 done, qint64 total) {
        if (total > 0)
            m_progress->setValue(static_cast<int>(done * 100 / total));
    });
}

bool UpgradeDialog::confirmStop()
{
    return quorlin::ui::ConfirmBox(this, QString::fromUtf8(fw::kStopQuestion.In(m_language)));
}

void UpgradeDialog::onStop()
{
    // The transfer may have ended while the question was open.
    if (confirmStop() && m_runner)
        m_runner->stop();
}

void UpgradeDialog::onFinished()
{
    disconnect(m_progressConnection);
    const std::shared_ptr<fw::UpgradeReport> report = std::move(m_report);
    m_runner = nullptr;
    if (m_closeWhenDone) {
        QDialog::reject();
        return;
    }
    m_stop->setEnabled(false);
    showMessage(report->message.c_str());
    setIdle(true);
    emit upgradeFinished();
}

void UpgradeDialog::reject()
{
    if (!transferRunning()) {
        QDialog::reject();
        return;
    }
    // A stray Escape or close must not leave the printer half-written: without a yes the
    // transfer goes on and the dialog stays.
    if (!confirmStop())
        return;
    if (!m_runner) { // it ended while the question was open; its message has been shown
        QDialog::reject();
        return;
    }
    // The dialog closes once the job has stopped and closed the port (within a block or a wait).
    m_closeWhenDone = true;
    m_runner->stop();
}
