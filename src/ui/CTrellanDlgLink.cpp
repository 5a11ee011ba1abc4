// The main window and the printer link: status sink, port row, port settings and sending.
#include "ui/CTrellanDlg.h"

#include "console/ConsoleState.h"
#include "link/PrinterLink.h"
#include "link/UsbPrinter.h"
#include "ui/CComSetDialog.h"
#include "ui/InfoBox.h"
#include "ui/IpAddressEdit.h"
#include "ui/UiText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

using quorlin::ui::TranslateQ;

namespace {

constexpr int kIdleCloseMs = 5000;

} // namespace

quorlin::AutoSendHooks CTrellanDlg::LinkHooks()
{
    return {[](std::string_view block) { return quorlin::SendData(block); }, [] { return quorlin::StatusText(); },
            [](const std::string& line) {
                quorlin::SetStatusText(line);
                quorlin::ShowStatus();
            },
            [] { return quorlin::SentTotal(); }, nullptr};
}

void CTrellanDlg::connectLink()
{
    // Reports come from the window's thread and from the automatic-sending worker; the status
    // area is only touched on the window's thread.
    QPointer<CTrellanDlg> self(this);
    quorlin::SetStatusSink([self](const std::string& line) {
        const QString text = QString::fromStdString(line);
        if (!self)
            return;
        if (QThread::currentThread() == self->thread())
            self->setStatusArea(text);
        else
            QMetaObject::invokeMethod(
                self.data(),
                [self, text] {
                    if (self)
                        self->setStatusArea(text);
                },
                Qt::QueuedConnection);
    });
    // The link reads the printer address when it connects, possibly on the worker thread, so
    // the field's value is mirrored into an atomic on every edit.
    connect(m_printerIp, &QLineEdit::textChanged, this,
            [this] { m_fieldAddress = quorlin::ParseIpv4(m_printerIp->address().toStdString()).value_or(0); });
    {
        auto lock = quorlin::LockLink();
        quorlin::Link().addressSource = [this]() -> std::optional<std::uint32_t> { return m_fieldAddress.load(); };
    }

    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(kIdleCloseMs);
    connect(m_idleTimer, &QTimer::timeout, this, &CTrellanDlg::onIdleTimeout);
}

void CTrellanDlg::registerUsb()
{
    m_usbMonitor = quorlin::RegisterUsbNotifications();
    if (!m_usbMonitor) {
        quorlin::ui::InfoBox(this, QString::fromUtf8("注册USB类不成功"));
    } else {
        m_usbNotifier = new QSocketNotifier(m_usbMonitor->Fd(), QSocketNotifier::Read, this);
        connect(m_usbNotifier, &QSocketNotifier::activated, this, [this] { m_usbMonitor->ProcessPending(); });
    }
    auto lock = quorlin::LockLink();
    if (!quorlin::Link().usbWrite.valid())
        quorlin::Link().usbWrite = quorlin::FindUsbPrinter(quorlin::UsbAccess::Write);
}

void CTrellanDlg::disconnectLink()
{
    m_autoSender.Shutdown();
    quorlin::ClosePorts();
    {
        auto lock = quorlin::LockLink();
        quorlin::Link().addressSource = nullptr;
    }
    quorlin::SetStatusSink(nullptr);
    delete m_usbNotifier;
    m_usbNotifier = nullptr;
    m_usbMonitor.reset();
}

void CTrellanDlg::applyPortState(const QString& storedAddress, int baud)
{
    m_fieldAddress = quorlin::ParseIpv4(m_values.printerIp.toStdString()).value_or(0);
    auto lock = quorlin::LockLink();
    auto& link = quorlin::Link();
    if (m_values.portKind >= 0)
        link.kind = static_cast<quorlin::PortKind>(m_values.portKind);
    link.parallelName = m_values.lptName.toStdString();
    link.serialName = m_values.comName.toStdString();
    link.framing.baud = baud;
    link.printerAddress.address = quorlin::ParseIpv4(storedAddress.toStdString()).value_or(m_fieldAddress.load());
    quorlin::Console().setMonitorAddress(m_values.printerIp.toStdString());
}

QString CTrellanDlg::linkPrinterAddress() const
{
    auto lock = quorlin::LockLink();
    return QString::fromStdString(quorlin::FormatIpv4(quorlin::Link().printerAddress.address));
}

int CTrellanDlg::linkBaudRate() const
{
    auto lock = quorlin::LockLink();
    return quorlin::Link().framing.baud;
}

void CTrellanDlg::onPortKindClicked(int kind)
{
    if (!takeValues()) {
        showValues();
        return;
    }
    {
        auto lock = quorlin::LockLink();
        if (kind == static_cast<int>(quorlin::PortKind::LPT))
            quorlin::Link().parallelName = m_values.lptName.toStdString();
        if (kind == static_cast<int>(quorlin::PortKind::COM))
            quorlin::Link().serialName = m_values.comName.toStdString();
    }
    quorlin::SelectPortKind(static_cast<quorlin::PortKind>(kind));
    enablePortControls();
}

void CTrellanDlg::onParallelChosen(int)
{
    if (!takeValues())
        return;
    quorlin::ChooseParallelPort(m_values.lptName.toStdString());
    quorlin::ShowStatus();
}

void CTrellanDlg::onSerialChosen()
{
    if (!takeValues())
        return;
    quorlin::ChooseSerialPort(m_values.comName.toStdString());
    quorlin::ShowStatus();
}

void CTrellanDlg::onBaudChosen(int index)
{
    quorlin::ChooseBaudRate(quorlin::BaudRateForEntry(index));
    quorlin::ShowStatus();
}

void CTrellanDlg::onFlowChosen(int index)
{
    quorlin::ChooseFlowControl(static_cast<quorlin::FlowEntry>(index));
}

void CTrellanDlg::refreshHardwareFlow()
{
    const int flow = m_flow->currentIndex();
    auto lock = quorlin::LockLink();
    quorlin::Link().framing.hardwareFlow =
        flow == static_cast<int>(quorlin::FlowEntry::Rts) || flow == static_cast<int>(quorlin::FlowEntry::RtsXonXoff);
}

bool CTrellanDlg::send(std::string_view bytes)
{
    // With no port kind chosen (a bad "Port Select" in Printer.ini) nothing can be sent.
    if (m_portKind->checkedId() < 0)
        return false;
    return quorlin::SendData(bytes);
}

void CTrellanDlg::restartIdleTimer()
{
    const int kind = m_portKind->checkedId();
    if (kind == static_cast<int>(quorlin::PortKind::LPT) || kind == static_cast<int>(quorlin::PortKind::COM))
        m_idleTimer->start();
}

void CTrellanDlg::onIdleTimeout()
{
    quorlin::ClosePorts();
}

void CTrellanDlg::onComSettings()
{
    const QString printerAddress = m_printerIp->address();
    quorlin::CloseSocket();
    CComSetDialog::Values current;
    {
        auto lock = quorlin::LockLink();
        auto& link = quorlin::Link();
        link.serial.reset();
        current.dataBits = link.framing.dataBits;
        current.parity = link.framing.parity;
        current.stopBits = link.framing.stopBits;
        current.timeoutSeconds = static_cast<int>(link.connectTimeout.count() / 1000);
    }
    current.monitorAddress = QString::fromStdString(quorlin::Console().monitorAddress());
    current.monitorFollowsPrinter = quorlin::Console().monitorFollowsPrinter;
    CComSetDialog dialog(current, printerAddress, this);
    connect(&dialog, &CComSetDialog::followPrinterChanged, this,
            [](bool follows) { quorlin::Console().monitorFollowsPrinter = follows; });
    if (dialog.exec() != QDialog::Accepted)
        return;
    const CComSetDialog::Values chosen = dialog.values();
    {
        auto lock = quorlin::LockLink();
        auto& link = quorlin::Link();
        link.framing.dataBits = chosen.dataBits;
        link.framing.parity = chosen.parity;
        link.framing.stopBits = chosen.stopBits;
        link.connectTimeout = std::chrono::seconds(chosen.timeoutSeconds);
    }
    quorlin::Console().setMonitorAddress(chosen.monitorAddress.toStdString());
}
