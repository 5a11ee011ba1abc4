// The main window: assembly of its panels, start-up, settings, language and menus.
#include "ui/main/CTrellanDlg.h"

#include "console/ConsoleState.h"
#include "console/Log.h"
#include "console/MainSettings.h"
#include "console/QuickCommands.h"
#include "console/Settings.h"
#include "link/PrinterJobs.h"
#include "ui/settings/CBlackMark.h"
#include "ui/settings/CCAdvencedDialog.h"
#include "ui/drivertest/CDriverTest.h"
#include "ui/logos/CLogoDialog.h"
#include "ui/settings/CNetSetting.h"
#include "ui/common/CommonLook.h"
#include "ui/main/ComposerPanel.h"
#include "ui/common/IpAddressEdit.h"
#include "ui/main/JobBar.h"
#include "ui/common/LinkRunner.h"
#include "ui/main/NetworkGroupPanel.h"
#include "ui/main/PortSelectionPanel.h"
#include "ui/main/QuickCommandsPanel.h"
#include "ui/main/ReceiptPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

using quorlin::ui::TranslateQ;

namespace {

constexpr int kFlowRts = 2;

} // namespace

CTrellanDlg::CTrellanDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CTrellanDlg"));
    setWindowTitle(QStringLiteral("Quorlin printer test"));
    setWindowIcon(QIcon(quorlin::ui::PrinterPicture(64)));
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    quorlin::ui::ApplyCommonLook(this);
    m_runner = new quorlin::ui::LinkRunner(this);
    buildControls();
    initialise();
}

CTrellanDlg::~CTrellanDlg()
{
    closeSatellites();
    disconnectLink();
}

void CTrellanDlg::buildControls()
{
    m_ports = new PortSelectionPanel(this);
    m_network = new NetworkGroupPanel(this);
    m_composer = new ComposerPanel(this);
    m_quick = new QuickCommandsPanel(this);

    auto* top = new QHBoxLayout;
    top->addWidget(m_ports);
    top->addWidget(m_network, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_composer, 1);
    middle->addWidget(m_quick);

    m_status = new QLineEdit(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setReadOnly(true);
    m_jobBar = new quorlin::ui::JobBar(m_runner, this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(buildBanner());
    layout->addWidget(m_jobBar);
    layout->addWidget(m_status);
    buildMenus();
    layout->setMenuBar(m_menuBar);

    connect(m_ports, &PortSelectionPanel::portKindClicked, this, &CTrellanDlg::onPortKindClicked);
    connect(m_ports, &PortSelectionPanel::printerClassClicked, this, &CTrellanDlg::onPrinterClassClicked);
    connect(m_ports, &PortSelectionPanel::parallelChosen, this, &CTrellanDlg::onParallelChosen);
    connect(m_ports, &PortSelectionPanel::serialChosen, this, &CTrellanDlg::onSerialChosen);
    connect(m_ports, &PortSelectionPanel::baudChosen, this, &CTrellanDlg::onBaudChosen);
    connect(m_ports, &PortSelectionPanel::flowChosen, this, &CTrellanDlg::onFlowChosen);
    connect(m_network, &NetworkGroupPanel::printerAddressEdited, this, &CTrellanDlg::onPrinterAddressEdited);
    connectNetworkGroup();
    connect(m_composer, &ComposerPanel::autoSendToggled, this, &CTrellanDlg::onAutoSendToggled);
    connect(m_composer, &ComposerPanel::cleared, this, [] { quorlin::ResetSentTotal(); });
    connect(m_composer, &ComposerPanel::fileOpened, this,
            [](const QString& path) { quorlin::Console().setLastChosenFile(path.toStdString()); });
    connect(m_quick, &QuickCommandsPanel::sendClicked, this, &CTrellanDlg::onSend);
    connect(m_quick, &QuickCommandsPanel::previewClicked, this, [this] {
        auto* preview = findChild<ReceiptPreview*>();
        if (!preview)
            preview = new ReceiptPreview(m_composer, this);
        preview->show();
        preview->raise();
        preview->activateWindow();
    });
    connect(m_quick, &QuickCommandsPanel::cutClicked, this,
            [this] { runJob(quorlin::jobs::SendFixed(quorlin::kCutPaper)); });
    connect(m_quick, &QuickCommandsPanel::drawerClicked, this, [this] { runJob(quorlin::jobs::OpenDrawer()); });
    connect(m_quick, &QuickCommandsPanel::traditionalClicked, this, &CTrellanDlg::onTraditional);
    connect(m_quick, &QuickCommandsPanel::selfTestClicked, this,
            [this] { runJob(quorlin::jobs::SendFixed(quorlin::kSelfTestPage)); });
    connect(m_quick, &QuickCommandsPanel::factoryResetClicked, this, &CTrellanDlg::onFactoryReset);
    connect(m_quick, &QuickCommandsPanel::languageChosen, this, [this](int index) {
        m_language = index;
        applyLanguage();
    });
    connect(m_quick, &QuickCommandsPanel::driverPrintClicked, this, &CTrellanDlg::onDriverPrint);
    connect(m_quick, &QuickCommandsPanel::advancedClicked, this, &CTrellanDlg::onAdvanced);
    connect(m_runner, &quorlin::ui::LinkRunner::jobStarted, this, &CTrellanDlg::onJobStarted);
    connect(m_runner, &quorlin::ui::LinkRunner::jobFinished, this, &CTrellanDlg::onJobFinished);
}

QLayout* CTrellanDlg::buildBanner()
{
    auto* banner = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(quorlin::ui::PrinterPicture(40));
    picture->setCursor(Qt::PointingHandCursor);
    auto* product = m_texts.add(new QLabel(QStringLiteral("POS printer Technology"), this), "Quorlin printer test");
    QFont productFont(QStringLiteral("Arial"));
    productFont.setPixelSize(24);
    product->setFont(productFont);
    product->setStyleSheet(QStringLiteral("color: rgb(0, 0, 132);"));
    m_date = new QLabel(QStringLiteral("2016.12.31-13:13:59"), this);
    m_date->setObjectName(QStringLiteral("date"));
    m_stamp = new QCheckBox(this);
    m_stamp->setObjectName(QStringLiteral("stamp"));
    banner->addWidget(picture);
    banner->addWidget(product);
    banner->addStretch();
    banner->addWidget(m_date);
    banner->addWidget(m_stamp);
    return banner;
}

void CTrellanDlg::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    const auto menu = [&](const char* key) { return m_texts.add(m_menuBar->addMenu(TranslateQ(key)), key); };
    const auto action = [&](QMenu* m, const char* key, QKeySequence keys, auto slot) {
        QAction* a = m_texts.add(m->addAction(TranslateQ(key)), key);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        if constexpr (std::is_same_v<decltype(slot), std::nullptr_t>)
            a->setEnabled(false); // its dialog is not part of the tool yet
        else
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menu("File");
    action(file, "New", QKeySequence(Qt::CTRL | Qt::Key_N), [this] { m_composer->newText(); });
    action(file, "Open", QKeySequence(Qt::CTRL | Qt::Key_O), &CTrellanDlg::onOpenText);
    m_saveAction = action(file, "Save", QKeySequence(Qt::CTRL | Qt::Key_S), &CTrellanDlg::onSaveText);
    action(file, "Save As", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), &CTrellanDlg::onSaveTextAs);
    m_closeAction = action(file, "Close", QKeySequence(), &CTrellanDlg::onCloseText);
    file->addSeparator();
    action(file, "Print(&P)...", QKeySequence(Qt::CTRL | Qt::Key_P), &CTrellanDlg::onSend);
    file->addSeparator();
    action(file, "Exit", QKeySequence(), &CTrellanDlg::close);

    QMenu* edit = menu("Edit");
    action(edit, "Select all", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { m_composer->selectAll(); });

    QMenu* settings = menu("Settings");
    action(settings, "Com Settings", QKeySequence(), &CTrellanDlg::onComSettings);
    action(settings, "BlackMark", QKeySequence(), [this] {
        prepareSettingDialog();
        CBlackMark(quorlin::commands::BlackMarkMode::Mode80, this).exec();
    });
    action(settings, "Net Settings", QKeySequence(), [this] {
        prepareSettingDialog();
        CNetSetting(this).exec();
    });
    action(settings, "Logo Down", QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        prepareSettingDialog();
        CLogoDialog(this).exec();
    });

    m_languageMenu = menu("Language");

    QMenu* help = menu("Help");
    action(help, "Printer Help", QKeySequence(), nullptr);
    action(help, "About Printer", QKeySequence(), &CTrellanDlg::showAbout);
}

void CTrellanDlg::initialise()
{
    quorlin::ResetSentTotal();
    connectLink();
    m_ports->setFlowEntry(kFlowRts);
    onFlowChosen(kFlowRts);

    m_languages = quorlin::Translate_GetLangList(quorlin::kTranslateAppKey);
    QComboBox* languages = m_quick->languageList();
    languages->addItem(QStringLiteral("English"));
    for (const auto& language : m_languages)
        languages->addItem(QString::fromStdString(language->name));
    // The language menu offers the same entries as the list; names are shown untranslated.
    for (int i = 0; i < languages->count(); ++i)
        connect(m_languageMenu->addAction(languages->itemText(i)), &QAction::triggered, this, [this, i] {
            m_quick->languageList()->setCurrentIndex(i);
            m_language = i;
            applyLanguage();
        });

    refreshLocalAddress();
    m_network->setNewIp(QStringLiteral("192.168.1.100"));
    loadSettings();
    registerUsb();

    m_dateTimer = new QTimer(this);
    connect(m_dateTimer, &QTimer::timeout, this, &CTrellanDlg::updateDate);
    m_dateTimer->start(1000);
    updateDate(); // a stamp sent in the first second carries the real time too

    if (m_languages.empty())
        m_language = 0;
    languages->setCurrentIndex(m_language <= static_cast<int>(m_languages.size()) ? m_language : -1);
    applyLanguage();
    m_ports->enableForKind();
    if (const auto problem = quorlin::SettingsFileProblem()) {
        quorlin::SetStatusText(quorlin::TranslateU8("Cannot read the settings file; the defaults are in use:") + " " +
                               *problem);
        quorlin::ShowStatus();
    }
}

void CTrellanDlg::loadSettings()
{
    // A settings file that exists but cannot be read gives the defaults, says so, and is never
    // written over.
    if (const auto problem = quorlin::SettingsFileProblem())
        QUORLIN_LOG(spdlog::level::warn, "CTrellanDlg::loadSettings", "cannot read the settings: {}", *problem);
    const quorlin::MainSettings s = quorlin::LoadMainSettings();
    const QString address = quorlin::ui::IpAddressEdit::Normalize(QString::fromStdString(s.printerAddress));
    m_network->setPrinterIp(address);
    m_ports->setComName(QString::fromStdString(s.comName));
    m_ports->setLptName(QString::fromStdString(s.lptName));
    m_ports->setPortKind(s.portSelect >= 0 && s.portSelect <= 3 ? s.portSelect : -1);
    m_ports->setPrinterClass(s.printerSelect >= 0 && s.printerSelect <= 2 ? s.printerSelect : -1);
    m_ports->setBaud(s.baudRate);
    m_language = s.language;
    quorlin::Console().inputCodePage = s.codePage;
    quorlin::Console().printerClass = m_ports->printerClass();
    quorlin::Console().setMonitorAddress(address.toStdString());

    const int kind = m_ports->portKind();
    m_port.kind = kind >= 0 ? std::optional(static_cast<quorlin::PortKind>(kind)) : std::nullopt;
    m_port.parallelName = s.lptName;
    m_port.serialName = s.comName;
    m_port.framing.baud = s.baudRate;
    m_port.printerAddress = quorlin::ParseIpv4(s.printerAddress).value_or(0);
    postConfiguration();
    QUORLIN_LOG(spdlog::level::info, "CTrellanDlg::loadSettings",
                "main window settings loaded: port kind {}, printer class {}, language {}", s.portSelect,
                s.printerSelect, s.language);
}

void CTrellanDlg::saveSettings()
{
    if (const auto problem = quorlin::SettingsFileProblem()) {
        QUORLIN_LOG(spdlog::level::warn, "CTrellanDlg::saveSettings", "settings not written: {}", *problem);
        return;
    }
    quorlin::MainSettings s = quorlin::LoadMainSettings();
    s.printerAddress = quorlin::FormatIpv4(m_port.printerAddress);
    s.comName = m_ports->comName().toStdString();
    s.lptName = m_ports->lptName().toStdString();
    s.portSelect = m_ports->portKind();
    s.printerSelect = m_ports->printerClass();
    s.baudRate = m_port.framing.baud;
    s.language = m_language;
    if (!quorlin::SaveMainSettings(s))
        QUORLIN_LOG(spdlog::level::warn, "CTrellanDlg::saveSettings", "Printer.ini could not be written");
}

void CTrellanDlg::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        m_closed = true;
        closeSatellites();
        disconnectLink();
        m_dateTimer->stop();
        saveSettings();
    }
    event->accept();
}

void CTrellanDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape would close a dialog; the main window closes only on purpose.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void CTrellanDlg::applyLanguage()
{
    const bool english = m_language <= 0 || m_language > static_cast<int>(m_languages.size());
    quorlin::Translate_SetLang(quorlin::kTranslateAppKey,
                               english ? std::string() : m_languages[static_cast<std::size_t>(m_language - 1)]->lang);
    retranslate();
    quorlin::SetStatusText(quorlin::TranslateU8("Status Bar: Real-time display of print status!"));
    m_composer->setText(TranslateQ(""));
    setStatusArea(QString::fromStdString(quorlin::StatusText()));
}

void CTrellanDlg::retranslate()
{
    m_ports->retranslate();
    m_network->retranslate();
    m_composer->retranslate();
    m_quick->retranslate();
    m_jobBar->retranslate();
    if (auto* preview = findChild<ReceiptPreview*>())
        preview->retranslate();
    m_texts.apply();
    updateFileItems();
    setWindowTitle(TranslateQ("Quorlin printer test"));
}

// The whole report stays readable: the field scrolls to its start, and its tooltip holds it all.
void CTrellanDlg::setStatusArea(const QString& text)
{
    m_status->setText(text);
    m_status->setCursorPosition(0);
    m_status->setToolTip(text);
}

void CTrellanDlg::updateDate()
{
    m_date->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// The spooler's driver test needs no port of ours: every channel is closed first, so the driver
// can reach a printer the tool was holding.
void CTrellanDlg::onDriverPrint()
{
    m_runner->post([] { quorlin::ClosePorts(); });
    CDriverTest dialog(m_language, this);
    dialog.exec();
}

void CTrellanDlg::prepareSettingDialog()
{
    // The setting dialogs send through this window's runner with the link as the window shows it.
    takePortValues();
    postConfiguration();
}

void CTrellanDlg::onAdvanced()
{
    prepareSettingDialog();
    CCAdvencedDialog dialog(m_ports->portKind(), m_language, this);
    dialog.exec();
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
