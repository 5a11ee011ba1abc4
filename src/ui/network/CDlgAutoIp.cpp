#include "ui/network/CDlgAutoIp.h"

#include "console/ConsoleState.h"
#include "console/Translate.h"
#include "link/PrinterLink.h"
#include "link/TcpConnection.h"
#include "netadmin/NetCommands.h"
#include "ui/common/CommonLook.h"
#include "ui/common/InfoBox.h"
#include "ui/common/IpAddressEdit.h"
#include "ui/common/LinkRunner.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace na = quorlin::netadmin;
using quorlin::ui::TranslateQ;

namespace {

QByteArray MacBytes(const na::MacAddress& mac)
{
    return QByteArray(reinterpret_cast<const char*>(mac.data()), static_cast<int>(mac.size()));
}

enum Column { kMacColumn, kAddressColumn };

QString Dotted(std::uint32_t address)
{
    return QString::fromStdString(quorlin::FormatIpv4(address));
}

// Sends the set request and reports in the status line whether any interface took it; no reply
// is awaited.
void SendSave(const na::AutoIpEntry& target, const na::AddressSettings& settings)
{
    const int took = na::SendSaveRequest(target, settings);
    quorlin::SetStatusText(
        took > 0 ? quorlin::TranslateFormat("The new address settings were sent to the printer %s.",
                                            na::MacText(target.mac).c_str())
                 : quorlin::TranslateU8("The new address settings could not be sent: no network interface is up."));
    quorlin::ShowStatus();
}

} // namespace

CDlgAutoIp::CDlgAutoIp(QWidget* parent)
    : QDialog(parent),
      m_search({.found =
                    [this](const na::AutoIpEntry& entry, std::size_t) {
                        const unsigned generation = m_generation;
                        QMetaObject::invokeMethod(
                            this, [this, entry, generation] { onFound(entry, generation); }, Qt::QueuedConnection);
                    },
                .problem =
                    [this](const std::string& text) {
                        QMetaObject::invokeMethod(
                            this, [this, text = QString::fromStdString(text)] { onProblem(text); },
                            Qt::QueuedConnection);
                    }})
{
    setObjectName(QStringLiteral("CDlgAutoIp"));
    quorlin::ui::ApplyCommonLook(this);
    buildControls();
    m_texts.apply();
    m_list->setHeaderLabels({TranslateQ("MAC"), TranslateQ("IP Address")});
    setWindowTitle(TranslateQ("Auto Set IP"));
    applyDhcpBox();

    connect(m_searchButton, &QPushButton::clicked, this, &CDlgAutoIp::onSearch);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CDlgAutoIp::onEntryDoubleClicked);
    connect(m_dhcp, &QCheckBox::toggled, this, &CDlgAutoIp::applyDhcpBox);
    connect(m_save, &QPushButton::clicked, this, &CDlgAutoIp::onSave);
    connect(m_testPrint, &QPushButton::clicked, this, &CDlgAutoIp::onTestPrint);
}

CDlgAutoIp::~CDlgAutoIp()
{
    // The worker posts to this dialog: it must be gone before the dialog is.
    m_search.Stop();
    if (m_saving.valid())
        m_saving.wait();
}

void CDlgAutoIp::buildControls()
{
    m_searchButton = m_texts.add(new QPushButton(QStringLiteral("Search"), this), "Search");
    m_searchButton->setObjectName(QStringLiteral("search"));
    // The MAC is the list's key and order; the address beside it tells the printers apart.
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("printers"));
    m_list->setColumnCount(2);
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(kMacColumn, Qt::AscendingOrder);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->setMinimumWidth(260);

    auto* group = m_texts.add(new QGroupBox(QStringLiteral("Setting"), this), "Setting");
    const auto field = [&](const char* name, const char* labelKey) {
        auto* edit = new quorlin::ui::IpAddressEdit(labelKey, group);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    const auto label = [&](const char* key) { return m_texts.add(new QLabel(QString::fromLatin1(key), group), key); };
    m_ip = field("ipAddress", "IP Address");
    m_mask = field("subnetMask", "Subnet Mask");
    m_gateway = field("gateway", "GateWay");
    m_dhcp = m_texts.add(new QCheckBox(QStringLiteral("DHCP Setting(Use DHCP)"), group), "DHCP Setting(Use DHCP)");
    m_dhcp->setObjectName(QStringLiteral("dhcp"));
    m_port = new QLineEdit(QStringLiteral("9100"), group);
    m_port->setObjectName(QStringLiteral("port"));
    m_port->setReadOnly(true);
    m_save = m_texts.add(new QPushButton(QStringLiteral("Save"), group), "Save");
    m_save->setObjectName(QStringLiteral("save"));
    // The test print is part of the dialog but nothing in the layout shows it.
    m_testPrint = m_texts.add(new QPushButton(QStringLiteral("TestPrint"), group), "TestPrint");
    m_testPrint->setObjectName(QStringLiteral("testPrint"));
    m_testPrint->hide();

    auto* grid = new QGridLayout(group);
    grid->addWidget(label("IP Address"), 0, 0);
    grid->addWidget(m_ip, 0, 1);
    grid->addWidget(label("Subnet Mask"), 1, 0);
    grid->addWidget(m_mask, 1, 1);
    grid->addWidget(label("GateWay"), 2, 0);
    grid->addWidget(m_gateway, 2, 1);
    grid->addWidget(m_dhcp, 3, 0, 1, 2);
    grid->addWidget(label("Port"), 4, 0);
    grid->addWidget(m_port, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_testPrint);
    buttons->addWidget(m_save);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(m_searchButton);
    left->addWidget(m_list, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(group, 1);
}

void CDlgAutoIp::done(int result)
{
    m_search.Stop();
    QDialog::done(result);
}

void CDlgAutoIp::onSearch()
{
    // The running search ends before the count moves on, so that nothing it still reports can
    // pass for a reply to the new one.
    m_search.Stop();
    ++m_generation;
    m_list->clear();
    m_search.Start();
}

void CDlgAutoIp::onFound(const na::AutoIpEntry& entry, unsigned generation)
{
    if (generation != m_generation)
        return;
    auto* item = new QTreeWidgetItem({QString::fromStdString(na::MacText(entry.mac)), Dotted(entry.address)});
    item->setData(kMacColumn, Qt::UserRole, MacBytes(entry.mac));
    m_list->addTopLevelItem(item);
    m_list->setCurrentItem(m_list->topLevelItem(0));
}

void CDlgAutoIp::onProblem(const QString& text)
{
    quorlin::SetStatusText(text.toStdString());
    quorlin::ShowStatus();
    // A problem that repeats while its box is open only updates the status line.
    if (m_showingProblem)
        return;
    m_showingProblem = true;
    quorlin::ui::InfoBox(this, text);
    m_showingProblem = false;
}

std::optional<na::AutoIpEntry> CDlgAutoIp::selectedEntry() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected())
        return std::nullopt;
    const QByteArray bytes = item->data(kMacColumn, Qt::UserRole).toByteArray();
    na::MacAddress mac{};
    if (bytes.size() != static_cast<int>(mac.size()))
        return std::nullopt;
    std::copy(bytes.begin(), bytes.end(), mac.begin());
    return m_search.Find(mac);
}

void CDlgAutoIp::onEntryDoubleClicked(QTreeWidgetItem* item)
{
    m_list->setCurrentItem(item);
    const auto entry = selectedEntry();
    if (!entry)
        return;
    m_ip->setText(Dotted(entry->address));
    m_mask->setText(Dotted(entry->mask));
    m_gateway->setText(Dotted(entry->gateway));
    m_dhcp->setChecked(entry->dhcp);
    m_port->setText(QString::number(entry->port));
    applyDhcpBox();
}

// The addresses can be typed only while the printer is to keep a static address.
void CDlgAutoIp::applyDhcpBox()
{
    const bool fixed = !m_dhcp->isChecked();
    for (auto* edit : {m_ip, m_mask, m_gateway})
        edit->setEnabled(fixed);
}

void CDlgAutoIp::onSave()
{
    const auto target = selectedEntry();
    if (!target) {
        quorlin::ui::InfoBox(this, TranslateQ("Please choose a printer from the list"));
        return;
    }
    // The boxes are sent as they stand, also while DHCP disables them.
    const auto ip = m_ip->take();
    const auto mask = ip ? m_mask->take() : std::nullopt;
    const auto gateway = mask ? m_gateway->take() : std::nullopt;
    if (!gateway)
        return;
    const na::AddressSettings settings{*ip, *mask, *gateway, m_dhcp->isChecked()};
    if (const std::string problem = na::AddressSettingsProblem(settings); !problem.empty()) {
        quorlin::ui::InfoBox(this, QString::fromStdString(problem));
        (settings.address == 0 ? m_ip : m_mask)->setFocus();
        return;
    }
    if (m_saving.valid())
        m_saving.wait();
    m_saving = std::async(std::launch::async, SendSave, *target, settings);
}

void CDlgAutoIp::onTestPrint()
{
    auto* runner = quorlin::ui::LinkRunner::Current();
    if (!runner)
        return;
    const auto address = m_ip->take();
    if (!address)
        return;
    setCursor(Qt::BusyCursor);
    const bool started = runner->start(na::WelcomePrintJob(*address, quorlin::Console().inputCodePage),
                                       [self = QPointer(this)](const quorlin::LinkResult&) {
                                           if (self)
                                               self->unsetCursor();
                                       });
    if (!started)
        unsetCursor();
}
