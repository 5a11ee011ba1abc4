// The main window: controls, start-up, language and settings.
#include "ui/CTrellanDlg.h"

#include "console/ConsoleState.h"
#include "console/Log.h"
#include "console/MainSettings.h"
#include "link/PrinterLink.h"
#include "ui/CDropEdit.h"
#include "ui/CommonLook.h"
#include "ui/InfoBox.h"
#include "ui/IpAddressEdit.h"
#include "ui/UiText.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

using quorlin::ui::TranslateQ;

namespace {

constexpr const char* kBaudRates[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "128000"};
constexpr const char* kFlowEntries[] = {"None", "Xon/Xoff", "RTS", "RTS/XonXoff"};
constexpr int kFlowRts = 2;

// This computer's first IPv4 address that is not loopback, or an empty string.
QString FirstLocalAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    QString found;
    for (const ifaddrs* it = list; it && found.isEmpty(); it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            found = QString::fromLatin1(text);
    }
    freeifaddrs(list);
    return found;
}

// Serial devices present besides the COMn names: USB adapters, modems and Bluetooth lines.
QStringList SerialDevices()
{
    QStringList devices;
    const QDir dev(QStringLiteral("/dev"));
    for (const QString& name : dev.entryList({"ttyUSB*", "ttyACM*", "rfcomm*"}, QDir::System | QDir::Files, QDir::Name))
        devices << dev.filePath(name);
    return devices;
}

} // namespace

CTrellanDlg::CTrellanDlg(QWidget* parent) : QDialog(parent), m_autoSender(LinkHooks())
{
    setObjectName(QStringLiteral("CTrellanDlg"));
    setWindowTitle(QStringLiteral("Quorlin printer test"));
    setWindowIcon(QIcon(quorlin::ui::PrinterPicture(64)));
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    quorlin::ui::ApplyCommonLook(this);
    buildControls();
    initialise();
}

CTrellanDlg::~CTrellanDlg()
{
    disconnectLink();
}

QWidget* CTrellanDlg::buildPortColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* kindGroup = new QGroupBox(QString::fromUtf8("通讯端口选择"), column);
    m_keyed.emplace_back(kindGroup, "Port Select");
    auto* kindGrid = new QGridLayout(kindGroup);
    m_portKind = new QButtonGroup(this);
    const std::pair<const char*, const char*> kinds[] = {
        {"并口", "LPT"}, {"串口", "COM"}, {"USB", nullptr}, {"网口", "NET"}};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(kinds[i].first), kindGroup);
        if (kinds[i].second)
            m_keyed.emplace_back(radio, kinds[i].second);
        radio->setObjectName(QStringLiteral("port%1").arg(i));
        m_portKind->addButton(radio, i);
        kindGrid->addWidget(radio, i / 2, i % 2);
    }

    auto* classGroup = new QGroupBox(QString::fromUtf8("打印机选择"), column);
    m_keyed.emplace_back(classGroup, "Printer Type");
    auto* classLayout = new QHBoxLayout(classGroup);
    m_printerClass = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QStringLiteral("POS-%1").arg(i == 0 ? 58 : i == 1 ? 76 : 80), classGroup);
        radio->setObjectName(QStringLiteral("class%1").arg(i));
        m_printerClass->addButton(radio, i);
        classLayout->addWidget(radio);
    }
    layout->addWidget(kindGroup);
    layout->addWidget(classGroup);
    return column;
}

QWidget* CTrellanDlg::buildPortRow()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* lptGroup = new QGroupBox(QString::fromUtf8("并口设置"), column);
    m_keyed.emplace_back(lptGroup, "LPT Settings");
    auto* lptLayout = new QVBoxLayout(lptGroup);
    m_lpt = new QComboBox(lptGroup);
    m_lpt->setObjectName(QStringLiteral("lpt"));
    m_lpt->addItems({"LPT1", "LPT2", "LPT3"});
    lptLayout->addWidget(m_lpt);

    auto* comGroup = new QGroupBox(QString::fromUtf8("串口设置"), column);
    m_keyed.emplace_back(comGroup, "COM Settings");
    auto* comLayout = new QVBoxLayout(comGroup);
    m_com = new QComboBox(comGroup);
    m_com->setObjectName(QStringLiteral("com"));
    m_com->setEditable(true); // a device path may be typed
    m_com->setInsertPolicy(QComboBox::NoInsert);
    m_baud = new QComboBox(comGroup);
    m_baud->setObjectName(QStringLiteral("baud"));
    for (const char* baud : kBaudRates)
        m_baud->addItem(QString::fromLatin1(baud));
    m_flow = new QComboBox(comGroup);
    m_flow->setObjectName(QStringLiteral("flow"));
    for (const char* flow : kFlowEntries)
        m_flow->addItem(QString::fromLatin1(flow));
    comLayout->addWidget(m_com);
    comLayout->addWidget(m_baud);
    comLayout->addWidget(m_flow);

    layout->addWidget(lptGroup);
    layout->addWidget(comGroup);
    layout->addStretch();
    return column;
}

QWidget* CTrellanDlg::buildNetworkGroup()
{
    auto* group = new QGroupBox(QString::fromUtf8("网口设置"), this);
    m_keyed.emplace_back(group, "NET Set");
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    const auto label = [&](const char* chinese, const char* key) {
        auto* l = new QLabel(QString::fromUtf8(chinese), group);
        m_keyed.emplace_back(l, key);
        return l;
    };
    // The network commands belong to the network administration dialogs; until they are part
    // of the tool their buttons are shown disabled.
    const auto button = [&](const char* chinese, const char* key) {
        auto* b = new QPushButton(QString::fromUtf8(chinese), group);
        if (key)
            m_keyed.emplace_back(b, key);
        b->setEnabled(false);
        m_networkButtons.push_back(b);
        return b;
    };
    m_localIp = new quorlin::ui::IpAddressEdit(group);
    m_printerIp = new quorlin::ui::IpAddressEdit(group);
    m_newIp = new quorlin::ui::IpAddressEdit(group);
    m_newId = new quorlin::ui::IpAddressEdit(group);
    m_printerIp->setObjectName(QStringLiteral("printerIp"));

    grid->addWidget(label("本机IP:", "Local IP:"), 0, 0);
    grid->addWidget(m_localIp, 0, 1);
    grid->addWidget(button("刷新", "Refresh"), 0, 2);
    grid->addWidget(button("Ping", nullptr), 0, 3);
    grid->addWidget(label("打印机IP:", "Printer IP:"), 1, 0);
    grid->addWidget(m_printerIp, 1, 1);
    grid->addWidget(button("连接测试", "Connect"), 1, 2);
    grid->addWidget(button("自动设置IP", "Auto Set Ip"), 1, 3);
    grid->addWidget(label("新的IP地址:", "New IP:"), 2, 0);
    grid->addWidget(m_newIp, 2, 1);
    grid->addWidget(button("设置IP", "Set New IP"), 2, 2);
    grid->addWidget(button("DHCP开启", "DHCP Open"), 2, 3);
    grid->addWidget(label("新的ID地址;", "New ID:"), 3, 0);
    grid->addWidget(m_newId, 3, 1);
    grid->addWidget(button("设置ID", "New ID"), 3, 2);
    grid->addWidget(button("DHCP关闭", "DHCP Close"), 3, 3);
    auto* note = label("(设置ID后四位)", "(Set last four ID)");
    grid->addWidget(note, 4, 1);
    grid->addWidget(button("网络监控", "NetMonitor"), 4, 2, 1, 2);
    grid->setColumnStretch(1, 1);
    return group;
}

QWidget* CTrellanDlg::buildComposer()
{
    auto* area = new QWidget(this);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* options = new QHBoxLayout;
    auto* content = new QLabel(QString::fromUtf8("打印内容:"), area);
    m_keyed.emplace_back(content, "Content:");
    auto* rep = new QLabel(QString::fromUtf8("次数:"), area);
    m_keyed.emplace_back(rep, "Rep:");
    m_count = new QLineEdit(QStringLiteral("1"), area);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setFixedWidth(48);
    auto* upDown = new QVBoxLayout;
    upDown->setSpacing(0);
    for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* step = new QToolButton(area);
        step->setArrowType(arrow);
        step->setFixedSize(18, 11);
        step->setObjectName(delta > 0 ? QStringLiteral("countUp") : QStringLiteral("countDown"));
        connect(step, &QToolButton::clicked, this, [this, d = delta] { onCountStep(d); });
        upDown->addWidget(step);
    }
    m_numbering = new QCheckBox(QStringLiteral("NO."), area);
    m_numbering->setObjectName(QStringLiteral("numbering"));
    m_hex = new QCheckBox(QStringLiteral("HEX"), area);
    m_hex->setObjectName(QStringLiteral("hex"));
    auto* clear = new QPushButton(QString::fromUtf8("清空"), area);
    clear->setObjectName(QStringLiteral("clear"));
    m_keyed.emplace_back(clear, "Clear");
    options->addWidget(content);
    options->addStretch();
    options->addWidget(rep);
    options->addWidget(m_count);
    options->addLayout(upDown);
    options->addWidget(m_numbering);
    options->addWidget(m_hex);
    options->addWidget(clear);

    auto* automatic = new QHBoxLayout;
    m_autoSend = new QCheckBox(QString::fromUtf8("自动发送"), area);
    m_autoSend->setObjectName(QStringLiteral("autoSend"));
    m_keyed.emplace_back(m_autoSend, "AutoSend");
    auto* cycle = new QLabel(QString::fromUtf8("周期:"), area);
    m_keyed.emplace_back(cycle, "Cyc");
    m_period = new QLineEdit(QStringLiteral("500"), area);
    m_period->setObjectName(QStringLiteral("period"));
    m_period->setFixedWidth(60);
    m_cutPaper = new QCheckBox(QStringLiteral("CutPaper"), area);
    m_cutPaper->setObjectName(QStringLiteral("cutPaper"));
    m_keyed.emplace_back(m_cutPaper, "CutPaper");
    automatic->addWidget(m_autoSend);
    automatic->addWidget(cycle);
    automatic->addWidget(m_period);
    automatic->addWidget(new QLabel(QStringLiteral("ms"), area));
    automatic->addWidget(m_cutPaper);
    automatic->addStretch();

    m_tabs = new QTabBar(area);
    m_tabs->setObjectName(QStringLiteral("pages"));
    for (const char* page : {"  1", "  2", "  3"})
        m_tabs->addTab(QString::fromLatin1(page));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_composer = new CDropEdit(area);
    m_composer->setObjectName(QStringLiteral("composer"));
    m_composer->setMinimumHeight(150);

    layout->addLayout(options);
    layout->addLayout(automatic);
    layout->addWidget(m_tabs);
    layout->addWidget(m_composer, 1);

    connect(clear, &QPushButton::clicked, this, &CTrellanDlg::onClear);
    connect(m_hex, &QCheckBox::clicked, this, &CTrellanDlg::onHexToggled);
    connect(m_autoSend, &QCheckBox::clicked, this, &CTrellanDlg::onAutoSendToggled);
    connect(m_tabs, &QTabBar::currentChanged, this, &CTrellanDlg::onPageChanged);
    connect(m_composer, &CDropEdit::fileDropped, this, &CTrellanDlg::onFileDropped);
    return area;
}

QWidget* CTrellanDlg::buildQuickColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](const char* name, const char* chinese, const char* key, void (CTrellanDlg::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(chinese), column);
        b->setObjectName(QString::fromLatin1(name));
        m_keyed.emplace_back(b, key);
        if (slot)
            connect(b, &QPushButton::clicked, this, slot);
        else
            b->setEnabled(false); // its dialog is not part of the tool yet
        layout->addWidget(b);
        return b;
    };
    m_send = button("send", "发送", "Print", &CTrellanDlg::onSend);
    m_send->setMinimumHeight(34);
    QFont bold = m_send->font();
    bold.setBold(true);
    m_send->setFont(bold);
    button("cut", "切纸", "Cut Paper", &CTrellanDlg::onCutPaper);
    button("drawer", "开钱箱", "Open cash drawer", &CTrellanDlg::onOpenDrawer);
    button("traditional", "繁体测试", "Traditional", &CTrellanDlg::onTraditional);
    button("selfTest", "打印自检页", "Print self test page", &CTrellanDlg::onSelfTest);
    button("factoryReset", "恢复出厂设置", "Restore factory", &CTrellanDlg::onFactoryReset);
    button("driverPrint", "驱动打印测试", "Driver Print", nullptr);
    button("advanced", "高级", "Advanced", nullptr);
    layout->addStretch();
    m_languageList = new QComboBox(column);
    m_languageList->setObjectName(QStringLiteral("language"));
    layout->addWidget(m_languageList);
    connect(m_languageList, &QComboBox::activated, this, [this](int index) {
        m_language = index;
        applyLanguage();
    });
    return column;
}

void CTrellanDlg::buildControls()
{
    auto* top = new QHBoxLayout;
    top->addWidget(buildPortColumn());
    top->addWidget(buildPortRow());
    top->addWidget(buildNetworkGroup(), 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(buildComposer(), 1);
    middle->addWidget(buildQuickColumn());

    auto* banner = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(quorlin::ui::PrinterPicture(40));
    picture->setCursor(Qt::PointingHandCursor);
    auto* product = new QLabel(QStringLiteral("POS printer Technology"), this);
    m_keyed.emplace_back(product, "Quorlin printer test");
    QFont productFont(QStringLiteral("Arial"));
    productFont.setPixelSize(24);
    product->setFont(productFont);
    product->setStyleSheet(QStringLiteral("color: rgb(0, 0, 132);"));
    m_date = new QLabel(m_values.dateText, this);
    m_date->setObjectName(QStringLiteral("date"));
    m_stamp = new QCheckBox(this);
    m_stamp->setObjectName(QStringLiteral("stamp"));
    banner->addWidget(picture);
    banner->addWidget(product);
    banner->addStretch();
    banner->addWidget(m_date);
    banner->addWidget(m_stamp);

    m_status = new QLineEdit(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(banner);
    layout->addWidget(m_status);
    buildMenus();
    layout->setMenuBar(m_menuBar);

    connect(m_portKind, &QButtonGroup::idClicked, this, &CTrellanDlg::onPortKindClicked);
    connect(m_printerClass, &QButtonGroup::idClicked, this, [this](int) {
        if (takeValues())
            quorlin::Console().printerClass = m_values.printerClass;
    });
    connect(m_lpt, &QComboBox::activated, this, &CTrellanDlg::onParallelChosen);
    connect(m_com, &QComboBox::activated, this, &CTrellanDlg::onSerialChosen);
    connect(m_baud, &QComboBox::activated, this, &CTrellanDlg::onBaudChosen);
    connect(m_flow, &QComboBox::activated, this, &CTrellanDlg::onFlowChosen);
}

void CTrellanDlg::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    const auto menu = [&](const char* key) {
        QMenu* m = m_menuBar->addMenu(TranslateQ(key));
        m_keyedMenus.emplace_back(m, key);
        return m;
    };
    const auto action = [&](QMenu* m, const char* key, QKeySequence keys, void (CTrellanDlg::*slot)()) {
        QAction* a = m->addAction(TranslateQ(key));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        else
            a->setEnabled(false); // its dialog is not part of the tool yet
        m_keyedActions.emplace_back(a, key);
        return a;
    };
    QMenu* file = menu("File");
    action(file, "New", QKeySequence(Qt::CTRL | Qt::Key_N), &CTrellanDlg::onNewText);
    action(file, "Open", QKeySequence(Qt::CTRL | Qt::Key_O), &CTrellanDlg::onOpenText);
    m_saveAction = action(file, "Save", QKeySequence(Qt::CTRL | Qt::Key_S), &CTrellanDlg::onSaveText);
    action(file, "Save As", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), &CTrellanDlg::onSaveTextAs);
    m_closeAction = action(file, "Close", QKeySequence(), &CTrellanDlg::onCloseText);
    file->addSeparator();
    action(file, "Print(&P)...", QKeySequence(Qt::CTRL | Qt::Key_P), &CTrellanDlg::onSend);
    file->addSeparator();
    connect(action(file, "Exit", QKeySequence(), nullptr), &QAction::triggered, this, &CTrellanDlg::close);
    m_keyedActions.back().first->setEnabled(true);

    QMenu* edit = menu("Edit");
    action(edit, "Select all", QKeySequence(Qt::CTRL | Qt::Key_A), &CTrellanDlg::onSelectAll);

    QMenu* settings = menu("Settings");
    action(settings, "Com Settings", QKeySequence(), &CTrellanDlg::onComSettings);
    action(settings, "BlackMark", QKeySequence(), nullptr);
    action(settings, "Net Settings", QKeySequence(), nullptr);
    action(settings, "Logo Down", QKeySequence(Qt::CTRL | Qt::Key_L), nullptr);

    m_languageMenu = menu("Language");

    QMenu* help = menu("Help");
    action(help, "Printer Help", QKeySequence(), nullptr);
    action(help, "About Printer", QKeySequence(), &CTrellanDlg::showAbout);
}

void CTrellanDlg::initialise()
{
    m_composer->document()->setMaximumBlockCount(0);
    quorlin::ResetSentTotal();
    connectLink();
    m_flow->setCurrentIndex(kFlowRts);
    onFlowChosen(kFlowRts);

    m_languages = quorlin::Translate_GetLangList(quorlin::kTranslateAppKey);
    m_languageList->addItem(QStringLiteral("English"));
    for (const auto& language : m_languages)
        m_languageList->addItem(QString::fromStdString(language->name));
    // The language menu offers the same entries as the list; names are shown untranslated.
    for (int i = 0; i < m_languageList->count(); ++i)
        connect(m_languageMenu->addAction(m_languageList->itemText(i)), &QAction::triggered, this, [this, i] {
            m_languageList->setCurrentIndex(i);
            m_language = i;
            applyLanguage();
        });

    m_localIp->setText(FirstLocalAddress());
    m_newIp->setText(QStringLiteral("192.168.1.100"));
    loadSettings();
    registerUsb();

    m_dateTimer = new QTimer(this);
    connect(m_dateTimer, &QTimer::timeout, this, &CTrellanDlg::updateDate);
    m_dateTimer->start(1000);
    updateDate(); // a stamp sent in the first second carries the real time too

    m_tabs->setCurrentIndex(0);
    m_pages = {};
    if (m_languages.empty())
        m_language = 0;
    m_languageList->setCurrentIndex(m_language <= static_cast<int>(m_languages.size()) ? m_language : -1);
    applyLanguage();
    enablePortControls();
}

void CTrellanDlg::loadSettings()
{
    const quorlin::MainSettings s = quorlin::LoadMainSettings();
    m_values.printerIp = quorlin::ui::IpAddressEdit::Normalize(QString::fromStdString(s.printerAddress));
    m_values.comName = QString::fromStdString(s.comName);
    m_values.lptName = QString::fromStdString(s.lptName);
    m_values.portKind = s.portSelect >= 0 && s.portSelect <= 3 ? s.portSelect : -1;
    m_values.printerClass = s.printerSelect >= 0 && s.printerSelect <= 2 ? s.printerSelect : -1;
    m_language = s.language;
    quorlin::Console().inputCodePage = s.codePage;
    fillSerialList(m_values.comName);
    showValues();

    takeValues();
    quorlin::Console().printerClass = m_values.printerClass;
    applyPortState(QString::fromStdString(s.printerAddress), s.baudRate);
    m_baud->setCurrentIndex(m_baud->findText(QString::number(s.baudRate)));
    enablePortControls();
    QUORLIN_LOG(spdlog::level::info, "CTrellanDlg::loadSettings",
                "main window settings loaded: port kind {}, printer class {}, language {}", s.portSelect,
                s.printerSelect, s.language);
}

void CTrellanDlg::fillSerialList(const QString& stored)
{
    m_com->clear();
    for (int n = 1; n <= 255; ++n)
        m_com->addItem(QStringLiteral("COM%1").arg(n));
    m_com->addItems(SerialDevices());
    // A device path stored earlier stays choosable while the device exists.
    if (stored.startsWith(QLatin1Char('/')) && m_com->findText(stored) < 0 && QFileInfo::exists(stored))
        m_com->addItem(stored);
}

void CTrellanDlg::saveSettings()
{
    quorlin::MainSettings s = quorlin::LoadMainSettings();
    s.printerAddress = linkPrinterAddress().toStdString();
    s.comName = m_com->currentText().toStdString();
    s.lptName = m_lpt->currentText().toStdString();
    s.portSelect = m_portKind->checkedId();
    s.printerSelect = m_printerClass->checkedId();
    s.baudRate = linkBaudRate();
    s.language = m_language;
    if (!quorlin::SaveMainSettings(s))
        QUORLIN_LOG(spdlog::level::warn, "CTrellanDlg::saveSettings", "Printer.ini could not be written");
}

void CTrellanDlg::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        m_closed = true;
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

void CTrellanDlg::setStatusArea(const QString& text)
{
    m_status->setText(text);
    m_status->setCursorPosition(0);
}

void CTrellanDlg::updateDate()
{
    m_date->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}
