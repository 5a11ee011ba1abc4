// The main window's network group: the computer's and the printer's addresses and the commands
// that test, re-address and watch a network printer. Conversations with the printer run as jobs on
// the link worker; the search, the monitor and the ping are windows of their own.
#include "ui/main/CTrellanDlg.h"

#include "console/ConsoleState.h"
#include "link/NetFailure.h"
#include "netadmin/NetCommands.h"
#include "ui/common/InfoBox.h"
#include "ui/main/NetworkGroupPanel.h"
#include "ui/network/CDlgAutoIp.h"
#include "ui/network/CNetMonitor.h"
#include "ui/network/PingWindow.h"

#include <QPushButton>

namespace na = quorlin::netadmin;

void CTrellanDlg::connectNetworkGroup()
{
    const auto on = [this](const char* name, auto slot) {
        connect(m_network->button(name), &QPushButton::clicked, this, slot);
    };
    on("refresh", &CTrellanDlg::onRefresh);
    on("connectTest", &CTrellanDlg::onConnectTest);
    on("setNewIp", &CTrellanDlg::onSetAddress);
    on("setNewId", &CTrellanDlg::onSetId);
    on("dhcpOpen", [this] { onDhcp(true); });
    on("dhcpClose", [this] { onDhcp(false); });
    on("ping", &CTrellanDlg::onPing);
    on("autoSetIp", &CTrellanDlg::onAutoSetIp);
    on("netMonitor", &CTrellanDlg::onNetMonitor);
}

void CTrellanDlg::refreshLocalAddress()
{
    const auto address = na::ComputerAddress();
    m_network->setLocalIp(address ? QString::fromStdString(quorlin::FormatIpv4(*address)) : QString());
}

void CTrellanDlg::onRefresh()
{
    if (takeValues())
        refreshLocalAddress();
}

// While the monitor follows the printer, a command that reaches the printer's address makes it
// the monitor's target too.
void CTrellanDlg::takeMonitorTarget()
{
    if (quorlin::Console().monitorFollowsPrinter)
        quorlin::Console().setMonitorAddress(m_network->printerIp().toStdString());
}

void CTrellanDlg::onConnectTest()
{
    runJob(na::ConnectTestJob(), [self = QPointer(this)](const quorlin::LinkResult& result) {
        if (!self)
            return;
        quorlin::ui::InfoBox(self, QString::fromStdString(na::ConnectTestReport(result, self->m_port.printerAddress,
                                                                                self->m_port.printerPort)));
        self->takeMonitorTarget();
    });
}

void CTrellanDlg::onSetAddress()
{
    if (!takeValues())
        return;
    refreshLocalAddress();
    const auto local = m_network->take(NetworkGroupPanel::Field::Local);
    const auto newAddress = local ? m_network->take(NetworkGroupPanel::Field::New) : std::nullopt;
    if (!newAddress)
        return;
    const QString newIp = m_network->newIp();
    const bool overNetwork = m_port.kind == quorlin::PortKind::NET;
    auto outcome = std::make_shared<na::SetAddressOutcome>();
    const auto done = [self = QPointer(this), outcome, overNetwork, newIp](const quorlin::LinkResult&) {
        // Through the selected port the link's own report stands in the status line.
        if (!self || !overNetwork)
            return;
        QString text =
            QString::fromStdString(quorlin::WithReason(na::SetAddressReport(outcome->result), outcome->reason));
        for (const auto& note : outcome->notes)
            text += QLatin1Char('\n') + QString::fromStdString(note);
        if (outcome->result == na::NetResult::Sent) {
            self->m_network->setPrinterIp(newIp);
            self->onPrinterAddressEdited(newIp);
        }
        quorlin::ui::InfoBox(self, text);
    };
    if (runJob(na::SetAddressJob(*local, *newAddress, outcome), done) && overNetwork)
        takeMonitorTarget();
}

void CTrellanDlg::onSetId()
{
    if (const auto id = m_network->take(NetworkGroupPanel::Field::NewId))
        runJob(na::SetIdJob(*id));
}

void CTrellanDlg::onDhcp(bool on)
{
    runJob(na::DhcpJob(on));
}

void CTrellanDlg::onPing()
{
    if (!takeValues())
        return;
    auto* window = new PingWindow(m_port.printerAddress);
    addSatellite(window);
    window->show();
}

void CTrellanDlg::onAutoSetIp()
{
    CDlgAutoIp dialog(this);
    dialog.exec();
}

void CTrellanDlg::onNetMonitor()
{
    auto* monitor =
        new CNetMonitor([self = QPointer(this)] { return self ? self->m_network->printerIp() : QString(); });
    addSatellite(monitor);
    monitor->show();
}

void CTrellanDlg::addSatellite(QWidget* window)
{
    std::erase_if(m_satellites, [](const QPointer<QWidget>& w) { return w.isNull(); });
    m_satellites.emplace_back(window);
}

void CTrellanDlg::closeSatellites()
{
    for (const QPointer<QWidget>& window : m_satellites)
        delete window.data();
    m_satellites.clear();
}
