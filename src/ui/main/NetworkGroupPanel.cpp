#include "ui/main/NetworkGroupPanel.h"

#include "ui/common/IpAddressEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

NetworkGroupPanel::NetworkGroupPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("networkGroup"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = m_texts.add(new QGroupBox(QString::fromUtf8("网口设置"), this), "NET Set");
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    const auto label = [&](const char* chinese, const char* key) {
        return m_texts.add(new QLabel(QString::fromUtf8(chinese), group), key);
    };
    // The network buttons serve every port kind: some commands go through the selected port.
    const auto button = [&](const char* name, const char* chinese, const char* key) {
        auto* b = new QPushButton(QString::fromUtf8(chinese), group);
        b->setObjectName(QString::fromLatin1(name));
        if (key)
            m_texts.add(b, key);
        return b;
    };
    const auto field = [&](const char* name, const char* labelKey) {
        auto* edit = new quorlin::ui::IpAddressEdit(labelKey, group);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    m_localIp = field("localIp", "Local IP:");
    m_printerIp = field("printerIp", "Printer IP:");
    m_newIp = field("newIp", "New IP:");
    m_newId = field("newId", "New ID:");

    grid->addWidget(label("本机IP:", "Local IP:"), 0, 0);
    grid->addWidget(m_localIp, 0, 1);
    grid->addWidget(button("refresh", "刷新", "Refresh"), 0, 2);
    grid->addWidget(button("ping", "Ping", nullptr), 0, 3);
    grid->addWidget(label("打印机IP:", "Printer IP:"), 1, 0);
    grid->addWidget(m_printerIp, 1, 1);
    grid->addWidget(button("connectTest", "连接测试", "Connect"), 1, 2);
    grid->addWidget(button("autoSetIp", "自动设置IP", "Auto Set Ip"), 1, 3);
    grid->addWidget(label("新的IP地址:", "New IP:"), 2, 0);
    grid->addWidget(m_newIp, 2, 1);
    grid->addWidget(button("setNewIp", "设置IP", "Set New IP"), 2, 2);
    grid->addWidget(button("dhcpOpen", "DHCP开启", "DHCP Open"), 2, 3);
    grid->addWidget(label("新的ID地址;", "New ID:"), 3, 0);
    grid->addWidget(m_newId, 3, 1);
    grid->addWidget(button("setNewId", "设置ID", "New ID"), 3, 2);
    grid->addWidget(button("dhcpClose", "DHCP关闭", "DHCP Close"), 3, 3);
    grid->addWidget(label("(设置ID后四位)", "(Set last four ID)"), 4, 1);
    grid->addWidget(button("netMonitor", "网络监控", "NetMonitor"), 4, 2, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(m_printerIp, &QLineEdit::editingFinished, this,
            [this] { emit printerAddressEdited(m_printerIp->address()); });
}

QString NetworkGroupPanel::localIp() const
{
    return m_localIp->address();
}

void NetworkGroupPanel::setLocalIp(const QString& address)
{
    m_localIp->setText(address);
}

QString NetworkGroupPanel::printerIp() const
{
    return m_printerIp->address();
}

void NetworkGroupPanel::setPrinterIp(const QString& address)
{
    m_printerIp->setText(address);
}

QString NetworkGroupPanel::newIp() const
{
    return m_newIp->address();
}

void NetworkGroupPanel::setNewIp(const QString& address)
{
    m_newIp->setText(address);
}

QString NetworkGroupPanel::newId() const
{
    return m_newId->address();
}

void NetworkGroupPanel::setNewId(const QString& address)
{
    m_newId->setText(address);
}

std::optional<std::uint32_t> NetworkGroupPanel::take(Field field) const
{
    const std::array fields{m_localIp, m_printerIp, m_newIp, m_newId};
    return fields[static_cast<std::size_t>(field)]->take();
}

QPushButton* NetworkGroupPanel::button(const char* name) const
{
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

void NetworkGroupPanel::retranslate()
{
    m_texts.apply();
}
