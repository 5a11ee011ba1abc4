// The main window and the printer link: the port configuration its jobs use, the port row, the
// status and notice sinks, hot-plug, the idle close and the port settings dialog. The window only
// posts work to the link runner; it never calls into a port itself.
#include "ui/main/CTrellanDlg.h"

#include "console/ConsoleState.h"
#include "ui/main/CComSetDialog.h"
#include "ui/main/ComposerPanel.h"
#include "ui/common/InfoBox.h"
#include "ui/common/LinkRunner.h"
#include "ui/main/NetworkGroupPanel.h"
#include "ui/main/PortSelectionPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

using quorlin::ui::TranslateQ;

namespace {

constexpr int kIdleCloseMs = 5000;
constexpr const char* kKindTexts[] = {"LPT:", "COM:", "USB:", "NET:"};

} // namespace

bool CTrellanDlg::takeValues()
{
    if (!m_composer->takeValues() || !m_network->take(NetworkGroupPanel::Field::Printer))
        return false;
    takePortValues();
    return true;
}

void CTrellanDlg::takePortValues()
{
    const int kind = m_ports->portKind();
    m_port.kind = kind >= 0 ? std::optional(static_cast<quorlin::PortKind>(kind)) : std::nullopt;
    m_port.parallelName = m_ports->lptName().toStdString();
    m_port.serialName = m_ports->comName().toStdString();
    const int flow = m_ports->flowEntry();
    m_port.framing.hardwareFlow =
        flow == static_cast<int>(quorlin::FlowEntry::Rts) || flow == static_cast<int>(quorlin::FlowEntry::RtsXonXoff);
    // An address with a field above 255 is refused by takeValues; the last one taken stays.
    if (const auto address = quorlin::ParseIpv4(m_network->printerIp().toStdString()))
        m_port.printerAddress = *address;
    quorlin::Console().printerClass = m_ports->printerClass();
}

void CTrellanDlg::connectLink()
{
    // Reports come from the link worker and the automatic-sending worker; the status area is only
    // touched on the window's thread.
    QPointer<CTrellanDlg> self(this);
    const auto toStatusArea = [self](const std::string& line) {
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
    };
    quorlin::SetStatusSink(toStatusArea);
    quorlin::SetNoticeSink(toStatusArea);

    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(kIdleCloseMs);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { m_runner->post([] { quorlin::ClosePorts(); }); });
}

void CTrellanDlg::registerUsb()
{
    m_usbMonitor = quorlin::RegisterUsbNotifications([this](quorlin::UsbEvent event) {
        m_runner->post([event] {
            if (event == quorlin::UsbEvent::Arrived)
                quorlin::Link().UsbPrinterArrived();
            else
                quorlin::Link().UsbPrinterRemoved();
        });
    });
    if (!m_usbMonitor) {
        quorlin::ui::InfoBox(this, QString::fromUtf8("注册USB类不成功"));
    } else {
        m_usbNotifier = std::make_unique<QSocketNotifier>(m_usbMonitor->Fd(), QSocketNotifier::Read);
        connect(m_usbNotifier.get(), &QSocketNotifier::activated, this, [this] { m_usbMonitor->ProcessPending(); });
    }
    m_runner->post([] { quorlin::Link().OpenUsbAtStart(); });
}

void CTrellanDlg::disconnectLink()
{
    if (m_autoSender) {
        m_autoSender->Stop();
        quorlin::Link().Stop(); // a send in progress gives up at its next wait
        m_autoSender.reset();
        quorlin::Link().ClearStop();
    }
    m_runner->stop();
    m_runner->post([] { quorlin::ClosePorts(); });
    m_runner->waitIdle();
    quorlin::SetStatusSink(nullptr);
    quorlin::SetNoticeSink(nullptr);
    m_usbNotifier.reset();
    m_usbMonitor.reset();
}

void CTrellanDlg::postConfiguration()
{
    m_runner->post([config = m_port] { quorlin::Link().Configure(config); });
}

bool CTrellanDlg::runJob(quorlin::Job job, std::function<void(const quorlin::LinkResult&)> done)
{
    if (!takeValues())
        return false;
    return m_runner->start(
        [config = m_port, job = std::move(job)](quorlin::JobControl& control) {
            quorlin::Link().Configure(config);
            return job(control);
        },
        std::move(done));
}

// The busy pointer shows over the window while a job runs; the Stop button keeps the arrow.
void CTrellanDlg::onJobStarted()
{
    setCursor(Qt::BusyCursor);
}

void CTrellanDlg::onJobFinished()
{
    unsetCursor();
}

// A value that cannot be taken shows its message and nothing else happens: the kind stays the
// one in use, and no other control is reset (typed text stays).
void CTrellanDlg::onPortKindClicked(int kind)
{
    if (!takeValues()) {
        m_ports->setPortKind(m_port.kind ? static_cast<int>(*m_port.kind) : -1);
        return;
    }
    m_runner->post([kind] { quorlin::Link().SelectPortKind(static_cast<quorlin::PortKind>(kind)); });
    postConfiguration();
    setStatusArea(QString::fromLatin1(kKindTexts[kind]));
    m_ports->enableForKind();
}

void CTrellanDlg::onPrinterClassClicked(int)
{
    takeValues();
}

void CTrellanDlg::onParallelChosen(const QString& name)
{
    if (!takeValues())
        return;
    m_port.parallelName = name.toStdString();
    m_runner->post([name = m_port.parallelName] {
        quorlin::Link().ChooseParallelPort(name);
        quorlin::ShowStatus();
    });
}

void CTrellanDlg::onSerialChosen(const QString& name)
{
    if (!takeValues())
        return;
    m_port.serialName = name.toStdString();
    m_runner->post([name = m_port.serialName] {
        quorlin::Link().ChooseSerialPort(name);
        quorlin::ShowStatus();
    });
}

void CTrellanDlg::onBaudChosen(int baud)
{
    m_port.framing.baud = baud;
    m_runner->post([baud] {
        quorlin::Link().ChooseBaudRate(baud);
        quorlin::ShowStatus();
    });
}

void CTrellanDlg::onFlowChosen(int entry)
{
    m_runner->post([entry] { quorlin::Link().ChooseFlowControl(static_cast<quorlin::FlowEntry>(entry)); });
}

// A new printer address closes the connection to the old one, so the next send goes where the
// field says.
void CTrellanDlg::onPrinterAddressEdited(const QString& address)
{
    // A field above 255 is told when a command takes the address; until then the last one stays.
    const auto parsed = quorlin::ParseIpv4(address.toStdString());
    if (!parsed || *parsed == m_port.printerAddress)
        return;
    m_port.printerAddress = *parsed;
    postConfiguration();
}

void CTrellanDlg::restartIdleTimer()
{
    if (m_port.kind == quorlin::PortKind::LPT || m_port.kind == quorlin::PortKind::COM)
        m_idleTimer->start();
}

void CTrellanDlg::onComSettings()
{
    m_runner->post([] {
        auto session = quorlin::Link().Session();
        quorlin::CloseSocket();
        quorlin::Link().CloseSerial();
    });
    CComSetDialog::Values current;
    current.dataBits = m_port.framing.dataBits;
    current.parity = m_port.framing.parity;
    current.stopBits = m_port.framing.stopBits;
    current.timeoutSeconds = static_cast<int>(m_port.connectTimeout.count() / 1000);
    current.monitorAddress = QString::fromStdString(quorlin::Console().monitorAddress());
    current.monitorFollowsPrinter = quorlin::Console().monitorFollowsPrinter;
    CComSetDialog dialog(current, m_network->printerIp(), this);
    connect(&dialog, &CComSetDialog::followPrinterChanged, this,
            [](bool follows) { quorlin::Console().monitorFollowsPrinter = follows; });
    if (dialog.exec() != QDialog::Accepted)
        return;
    const CComSetDialog::Values chosen = dialog.values();
    m_port.framing.dataBits = chosen.dataBits;
    m_port.framing.parity = chosen.parity;
    m_port.framing.stopBits = chosen.stopBits;
    m_port.connectTimeout = std::chrono::seconds(chosen.timeoutSeconds);
    postConfiguration();
    quorlin::Console().setMonitorAddress(chosen.monitorAddress.toStdString());
}
