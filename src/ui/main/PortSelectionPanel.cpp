#include "ui/main/PortSelectionPanel.h"

#include "link/PrinterLink.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kBaudRates[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "128000"};
constexpr const char* kFlowEntries[] = {"None", "Xon/Xoff", "RTS", "RTS/XonXoff"};

// Serial devices present besides the COMn names: USB adapters, modems and Bluetooth lines.
QStringList SerialDevices()
{
    QStringList devices;
    const QDir dev(QStringLiteral("/dev"));
    for (const QString& name : dev.entryList({"ttyUSB*", "ttyACM*", "rfcomm*"}, QDir::System | QDir::Files, QDir::Name))
        devices << dev.filePath(name);
    return devices;
}

void CheckOnly(QButtonGroup* group, int id)
{
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(group->id(b) == id);
    group->setExclusive(true);
}

// Shows `name` in an editable list: its entry when it has one, else as typed text.
void ShowName(QComboBox* list, const QString& name)
{
    const int at = list->findText(name);
    list->setCurrentIndex(at);
    if (at < 0)
        list->setEditText(name);
}

} // namespace

PortSelectionPanel::PortSelectionPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("portSelection"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildKindColumn());
    layout->addWidget(buildPortColumn());
    fillSerialList();
}

QWidget* PortSelectionPanel::buildKindColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* kindGroup = m_texts.add(new QGroupBox(QString::fromUtf8("通讯端口选择"), column), "Port Select");
    auto* kindGrid = new QGridLayout(kindGroup);
    m_portKind = new QButtonGroup(this);
    const std::pair<const char*, const char*> kinds[] = {
        {"并口", "LPT"}, {"串口", "COM"}, {"USB", nullptr}, {"网口", "NET"}};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(kinds[i].first), kindGroup);
        if (kinds[i].second)
            m_texts.add(radio, kinds[i].second);
        radio->setObjectName(QStringLiteral("port%1").arg(i));
        m_portKind->addButton(radio, i);
        kindGrid->addWidget(radio, i / 2, i % 2);
    }

    auto* classGroup = m_texts.add(new QGroupBox(QString::fromUtf8("打印机选择"), column), "Printer Type");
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
    connect(m_portKind, &QButtonGroup::idClicked, this, &PortSelectionPanel::portKindClicked);
    connect(m_printerClass, &QButtonGroup::idClicked, this, &PortSelectionPanel::printerClassClicked);
    return column;
}

QComboBox* PortSelectionPanel::editableList(const QString& objectName)
{
    auto* list = new QComboBox(this);
    list->setObjectName(objectName);
    list->setEditable(true); // a device path may be typed
    list->setInsertPolicy(QComboBox::NoInsert);
    list->installEventFilter(this);
    connect(list->lineEdit(), &QLineEdit::returnPressed, this, [this, list] { confirmTyped(list); });
    return list;
}

QWidget* PortSelectionPanel::buildPortColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* lptGroup = m_texts.add(new QGroupBox(QString::fromUtf8("并口设置"), column), "LPT Settings");
    auto* lptLayout = new QVBoxLayout(lptGroup);
    m_lpt = editableList(QStringLiteral("lpt"));
    m_lpt->addItems({"LPT1", "LPT2", "LPT3"});
    lptLayout->addWidget(m_lpt);

    auto* comGroup = m_texts.add(new QGroupBox(QString::fromUtf8("串口设置"), column), "COM Settings");
    auto* comLayout = new QVBoxLayout(comGroup);
    m_com = editableList(QStringLiteral("com"));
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

    connect(m_lpt, &QComboBox::activated, this, [this](int) { confirmTyped(m_lpt); });
    connect(m_com, &QComboBox::activated, this, [this](int) { confirmTyped(m_com); });
    connect(m_baud, &QComboBox::activated, this,
            [this](int index) { emit baudChosen(quorlin::BaudRateForEntry(index)); });
    connect(m_flow, &QComboBox::activated, this, &PortSelectionPanel::flowChosen);
    return column;
}

void PortSelectionPanel::fillSerialList()
{
    m_com->clear();
    for (int n = 1; n <= 255; ++n)
        m_com->addItem(QStringLiteral("COM%1").arg(n));
    m_com->addItems(SerialDevices());
}

bool PortSelectionPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == m_lpt || watched == m_com))
        confirmTyped(static_cast<QComboBox*>(watched));
    return QWidget::eventFilter(watched, event);
}

// A name counts as chosen when it is picked from the list or typed and confirmed; confirming
// the name already in use again does nothing.
void PortSelectionPanel::confirmTyped(QComboBox* list)
{
    const QString name = list->currentText().trimmed();
    QString& confirmed = list == m_lpt ? m_confirmedLpt : m_confirmedCom;
    if (name.isEmpty() || name == confirmed)
        return;
    confirmed = name;
    if (list == m_lpt)
        emit parallelChosen(name);
    else
        emit serialChosen(name);
}

int PortSelectionPanel::portKind() const
{
    return m_portKind->checkedId();
}

void PortSelectionPanel::setPortKind(int kind)
{
    CheckOnly(m_portKind, kind);
}

int PortSelectionPanel::printerClass() const
{
    return m_printerClass->checkedId();
}

void PortSelectionPanel::setPrinterClass(int printerClass)
{
    CheckOnly(m_printerClass, printerClass);
}

QString PortSelectionPanel::lptName() const
{
    return m_lpt->currentText().trimmed();
}

void PortSelectionPanel::setLptName(const QString& name)
{
    ShowName(m_lpt, name);
    m_confirmedLpt = name;
}

QString PortSelectionPanel::comName() const
{
    return m_com->currentText().trimmed();
}

void PortSelectionPanel::setComName(const QString& name)
{
    ShowName(m_com, name);
    m_confirmedCom = name;
}

void PortSelectionPanel::setBaud(int baud)
{
    m_baud->setCurrentIndex(m_baud->findText(QString::number(baud)));
}

int PortSelectionPanel::flowEntry() const
{
    return m_flow->currentIndex();
}

void PortSelectionPanel::setFlowEntry(int entry)
{
    m_flow->setCurrentIndex(entry);
}

void PortSelectionPanel::enableForKind()
{
    const int kind = portKind();
    m_lpt->setEnabled(kind == static_cast<int>(quorlin::PortKind::LPT));
    const bool com = kind == static_cast<int>(quorlin::PortKind::COM);
    m_com->setEnabled(com);
    m_baud->setEnabled(com);
    m_flow->setEnabled(com);
}

void PortSelectionPanel::retranslate()
{
    m_texts.apply();
}
