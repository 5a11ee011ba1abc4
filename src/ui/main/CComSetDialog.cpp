#include "ui/main/CComSetDialog.h"

#include "ui/common/CommonLook.h"
#include "ui/common/IpAddressEdit.h"
#include "ui/common/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using quorlin::ui::TranslateQ;

CComSetDialog::CComSetDialog(const Values& current, const QString& printerAddress, QWidget* parent)
    : QDialog(parent), m_values(current), m_printerAddress(printerAddress)
{
    setObjectName(QStringLiteral("CComSetDialog"));
    setWindowTitle(TranslateQ("Com Settings"));
    quorlin::ui::ApplyCommonLook(this);
    buildControls();

    m_dataBits->setCurrentIndex(m_values.dataBits - 4);
    m_parity->setCurrentIndex(m_values.parity);
    m_stopBits->setCurrentIndex(m_values.stopBits);
    m_timeout->setCurrentIndex(m_values.timeoutSeconds - 1);
    m_monitorIp->setText(m_values.monitorAddress);
    m_default->setChecked(m_values.monitorFollowsPrinter);
    m_monitorIp->setEnabled(!m_values.monitorFollowsPrinter);
    m_lock->setChecked(true);
    onLockToggled(true);

    connect(m_lock, &QCheckBox::toggled, this, &CComSetDialog::onLockToggled);
    connect(m_default, &QCheckBox::toggled, this, &CComSetDialog::onDefaultToggled);
}

void CComSetDialog::buildControls()
{
    auto* serial = new QGroupBox(TranslateQ("ComSet:"), this);
    auto* serialGrid = new QGridLayout(serial);
    m_dataBits = new QComboBox(serial);
    m_dataBits->addItems({"4", "5", "6", "7", "8"});
    m_parity = new QComboBox(serial);
    m_parity->addItems({"None", "ODD", "EVEN", "MARK", "SPACE"});
    m_stopBits = new QComboBox(serial);
    m_stopBits->addItems({"1", "1.5", "2"});
    m_lock = new QCheckBox(QStringLiteral("Lock"), serial);
    serialGrid->addWidget(new QLabel(TranslateQ("ByteSize:"), serial), 0, 0);
    serialGrid->addWidget(m_dataBits, 0, 1);
    serialGrid->addWidget(new QLabel(TranslateQ("Parity:"), serial), 1, 0);
    serialGrid->addWidget(m_parity, 1, 1);
    serialGrid->addWidget(new QLabel(TranslateQ("StopBits:"), serial), 2, 0);
    serialGrid->addWidget(m_stopBits, 2, 1);
    serialGrid->addWidget(m_lock, 3, 1);

    auto* net = new QGroupBox(TranslateQ("NetSet:"), this);
    auto* netGrid = new QGridLayout(net);
    m_timeout = new QComboBox(net);
    for (int s = 1; s <= 30; ++s)
        m_timeout->addItem(QStringLiteral("%1s").arg(s));
    m_monitorIp = new quorlin::ui::IpAddressEdit("MonitorIP:", net);
    m_default = new QCheckBox(TranslateQ("Default IP:"), net);
    auto* note =
        new QLabel(TranslateQ("(Sure the printer is properly connected but the connection fails,you can try to "
                              "increase the timeout, the default timeout 1s)"),
                   net);
    note->setWordWrap(true);
    netGrid->addWidget(new QLabel(TranslateQ("TimeOut:"), net), 0, 0);
    netGrid->addWidget(m_timeout, 0, 1);
    netGrid->addWidget(note, 1, 0, 1, 3);
    netGrid->addWidget(new QLabel(TranslateQ("MonitorIP:"), net), 2, 0);
    netGrid->addWidget(m_monitorIp, 2, 1);
    netGrid->addWidget(m_default, 2, 2);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(TranslateQ("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(TranslateQ("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CComSetDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CComSetDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(serial);
    layout->addWidget(net);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void CComSetDialog::onLockToggled(bool locked)
{
    m_dataBits->setEnabled(!locked);
    m_parity->setEnabled(!locked);
    m_stopBits->setEnabled(!locked);
}

void CComSetDialog::onDefaultToggled(bool follows)
{
    m_values.monitorFollowsPrinter = follows;
    emit followPrinterChanged(follows);
    if (follows)
        m_monitorIp->setText(m_printerAddress);
    m_monitorIp->setEnabled(!follows);
}

void CComSetDialog::accept()
{
    if (!m_monitorIp->take())
        return; // a field above 255: the dialog stays open and nothing is kept
    // A list left without a choice (a value outside its range came in) keeps the old value.
    if (m_dataBits->currentIndex() >= 0)
        m_values.dataBits = m_dataBits->currentIndex() + 4;
    if (m_parity->currentIndex() >= 0)
        m_values.parity = m_parity->currentIndex();
    const int stop = m_stopBits->currentIndex();
    m_values.stopBits = stop == 1 || stop == 2 ? stop : 0;
    if (m_timeout->currentIndex() >= 0)
        m_values.timeoutSeconds = m_timeout->currentIndex() + 1;
    m_values.monitorAddress = m_monitorIp->address();
    QDialog::accept();
}
