#include "ui/settings/CNetSetting.h"

#include "commands/CommandSettings.h"
#include "commands/SecretStore.h"
#include "console/ConsoleState.h"
#include "console/Log.h"
#include "link/TcpConnection.h"
#include "ui/common/CommandSend.h"
#include "ui/common/CommonLook.h"
#include "ui/common/DialogParts.h"
#include "ui/common/InfoBox.h"
#include "ui/common/IpAddressEdit.h"
#include "ui/common/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cmd = quorlin::commands;
using quorlin::ui::IpAddressEdit;
using quorlin::ui::KeyedButton;
using quorlin::ui::Named;
using quorlin::ui::TranslateQ;

namespace {

cmd::Kept KeepWifi(const cmd::WifiSettings& wifi, cmd::SecretStore& secrets)
{
    const cmd::Kept kept = cmd::KeepWifiSettings(wifi, secrets);
    QUORLIN_LOG(quorlin::logger::Level::info, "CNetSetting", "WiFi network {} (encryption {}) kept; password {}",
                wifi.ssid, wifi.encryption, kept.secretKept ? "kept" : "not kept (no keyring)");
    return kept;
}

} // namespace

CNetSetting::CNetSetting(QWidget* parent) : CNetSetting(cmd::DesktopSecretStore(), parent) {}

CNetSetting::CNetSetting(std::shared_ptr<cmd::SecretStore> secrets, QWidget* parent)
    : QDialog(parent), m_secrets(std::move(secrets))
{
    setObjectName(QStringLiteral("CNetSetting"));
    setWindowTitle(QStringLiteral("Net Settings"));
    quorlin::ui::ApplyCommonLook(this);
    buildControls();
    load();
}

void CNetSetting::buildControls()
{
    m_ip = Named(new IpAddressEdit("IP Address:", this), "ip");
    m_mask = Named(new IpAddressEdit("NetMask Address:", this), "mask");
    m_gateway = Named(new IpAddressEdit("GateWay Address:", this), "gateway");
    auto* net = new QGroupBox(TranslateQ("Net Settings"), this);
    auto* netGrid = new QGridLayout(net);
    int row = 0;
    for (auto [key, edit] : {std::pair{"IP Address:", m_ip}, std::pair{"NetMask Address:", m_mask},
                             std::pair{"GateWay Address:", m_gateway}}) {
        netGrid->addWidget(new QLabel(TranslateQ(key), net), row, 0);
        netGrid->addWidget(edit, row++, 1);
    }
    QPushButton* setIp = KeyedButton(net, "setIp", "SetIPAddr");
    QPushButton* setMask = KeyedButton(net, "setMask", "SetNetMask");
    QPushButton* setGateway = KeyedButton(net, "setGateway", "SetGateWay");
    QPushButton* setAddresses = KeyedButton(net, "setAddresses", "Set above contents");
    netGrid->addWidget(setIp, 0, 2);
    netGrid->addWidget(setMask, 1, 2);
    netGrid->addWidget(setGateway, 2, 2);
    netGrid->addWidget(setAddresses, row, 0, 1, 3);

    auto* wifiBox = new QGroupBox(TranslateQ("WIFI Settings"), this);
    auto* wifiGrid = new QGridLayout(wifiBox);
    m_ssid = Named(new QLineEdit(wifiBox), "ssid");
    m_password = Named(new QLineEdit(wifiBox), "password");
    m_password->setEchoMode(QLineEdit::Password);
    m_showPassword = Named(new QCheckBox(TranslateQ("Show"), wifiBox), "showPassword");
    m_encryption = Named(new QComboBox(wifiBox), "encryption");
    for (std::string_view type : cmd::kWifiEncryptions)
        m_encryption->addItem(QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())));
    m_command = Named(new QComboBox(wifiBox), "command");
    m_command->setEditable(true);
    m_command->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view preset : cmd::kWifiCommandPresets)
        m_command->addItem(QString::fromLatin1(preset.data(), static_cast<qsizetype>(preset.size())));
    m_command->setCurrentIndex(-1);
    m_command->setMinimumContentsLength(32);
    QPushButton* setWifi = KeyedButton(wifiBox, "setWifi", "Set above contents");
    QPushButton* sendCommand = KeyedButton(wifiBox, "sendCommand", "CMD Set");
    wifiGrid->addWidget(new QLabel(QStringLiteral("SSID:"), wifiBox), 0, 0);
    wifiGrid->addWidget(m_ssid, 0, 1, 1, 2);
    wifiGrid->addWidget(new QLabel(TranslateQ("WIFI Key"), wifiBox), 1, 0);
    wifiGrid->addWidget(m_password, 1, 1);
    wifiGrid->addWidget(m_showPassword, 1, 2);
    wifiGrid->addWidget(new QLabel(TranslateQ("Key Type"), wifiBox), 2, 0);
    wifiGrid->addWidget(m_encryption, 2, 1, 1, 2);
    wifiGrid->addWidget(setWifi, 3, 0, 1, 3);
    wifiGrid->addWidget(new QLabel(TranslateQ("WIFI CMD:"), wifiBox), 4, 0);
    wifiGrid->addWidget(m_command, 4, 1);
    wifiGrid->addWidget(sendCommand, 4, 2);

    QPushButton* setAll = KeyedButton(this, "setAll", "Set All");
    setAll->setDefault(true);
    QPushButton* back = KeyedButton(this, "back", "Return");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(setAll);
    buttons->addWidget(back);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(net);
    layout->addWidget(wifiBox);
    layout->addLayout(buttons);

    const auto sendAddress = [this](IpAddressEdit* edit, cmd::Built (*build)(std::uint32_t)) {
        if (const auto address = edit->take())
            quorlin::ui::SendBuilt(this, build(*address));
    };
    connect(setIp, &QPushButton::clicked, this, [=, this] { sendAddress(m_ip, cmd::SetPrinterIp); });
    connect(setMask, &QPushButton::clicked, this, [=, this] { sendAddress(m_mask, cmd::SetPrinterMask); });
    connect(setGateway, &QPushButton::clicked, this, [=, this] { sendAddress(m_gateway, cmd::SetPrinterGateway); });
    connect(setAddresses, &QPushButton::clicked, this, &CNetSetting::onSetAddresses);
    connect(setWifi, &QPushButton::clicked, this, &CNetSetting::onSetWifi);
    connect(setAll, &QPushButton::clicked, this, &CNetSetting::onSetAll);
    connect(sendCommand, &QPushButton::clicked, this, [this] {
        quorlin::ui::SendBuilt(
            this, cmd::SendWifiCommand(m_command->currentText().toStdString(), quorlin::Console().inputCodePage));
    });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_showPassword, &QCheckBox::toggled, this,
            [this](bool show) { m_password->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password); });
    connect(m_command->lineEdit(), &QLineEdit::textEdited, this, &CNetSetting::onCommandEdited);
}

void CNetSetting::load()
{
    const cmd::NetAddresses a = cmd::LoadNetAddresses();
    m_ip->setText(QString::fromStdString(quorlin::FormatIpv4(a.ip)));
    m_mask->setText(QString::fromStdString(quorlin::FormatIpv4(a.mask)));
    m_gateway->setText(QString::fromStdString(quorlin::FormatIpv4(a.gateway)));
    const cmd::WifiSettings w = cmd::LoadWifiSettings(*m_secrets);
    m_ssid->setText(QString::fromStdString(w.ssid));
    m_password->setText(QString::fromStdString(w.password));
    m_encryption->setCurrentIndex(w.encryption);
}

std::optional<cmd::NetAddresses> CNetSetting::addresses()
{
    const auto ip = m_ip->take();
    const auto mask = ip ? m_mask->take() : std::nullopt;
    const auto gateway = mask ? m_gateway->take() : std::nullopt;
    if (!gateway)
        return std::nullopt;
    return cmd::NetAddresses{*ip, *mask, *gateway};
}

std::optional<cmd::WifiSettings> CNetSetting::wifiToSend()
{
    cmd::WifiSettings w{m_ssid->text().toStdString(), m_password->text().toStdString(), m_encryption->currentIndex()};
    // Sent as it stands, an empty password would leave the printer's WiFi without its key.
    if (cmd::WifiPasswordMissing(w) &&
        !quorlin::ui::ConfirmBox(this, TranslateQ("The WiFi password is empty, but the encryption %1 needs one: the "
                                                  "printer would keep an empty key and leave its network. Send it?")
                                           .arg(m_encryption->currentText()))) {
        m_password->setFocus();
        return std::nullopt;
    }
    return w;
}

// The Printer.ini writes follow a send that reached the printer.
void CNetSetting::onSetAddresses()
{
    const auto a = addresses();
    if (!a)
        return;
    quorlin::ui::SendBuilt(this, cmd::SetPrinterAddresses(a->ip, a->mask, a->gateway), {},
                           [a = *a] { return cmd::Kept{cmd::SaveNetAddresses(a)}; });
}

void CNetSetting::onSetWifi()
{
    const auto w = wifiToSend();
    if (!w)
        return;
    quorlin::ui::SendBuilt(this, cmd::SetWifi(*w, quorlin::Console().inputCodePage), {},
                           [w = *w, secrets = m_secrets] { return KeepWifi(w, *secrets); });
}

void CNetSetting::onSetAll()
{
    const auto a = addresses();
    if (!a)
        return;
    const auto w = wifiToSend();
    if (!w)
        return;
    quorlin::ui::SendBuilt(this,
                           cmd::SetNetworkAndWifi(a->ip, a->mask, a->gateway, *w, quorlin::Console().inputCodePage), {},
                           [a = *a, w = *w, secrets = m_secrets] {
                               cmd::Kept kept = KeepWifi(w, *secrets);
                               kept.fileWritten = cmd::SaveNetAddresses(a) && kept.fileWritten;
                               return kept;
                           });
}

// The module takes its commands in capitals; typed letters are turned at once.
void CNetSetting::onCommandEdited(const QString& text)
{
    const QString upper = text.toUpper();
    if (upper == text)
        return;
    QLineEdit* edit = m_command->lineEdit();
    const int cursor = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(cursor);
}
