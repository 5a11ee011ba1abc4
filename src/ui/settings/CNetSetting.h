#pragma once

#include "commands/CommandSettings.h"
#include "commands/NetworkCommands.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace quorlin::commands {
class SecretStore;
}
namespace quorlin::ui {
class IpAddressEdit;
}

// The addresses and the WiFi network a network printer keeps: its IP address, mask and gateway,
// the WiFi network name, password and encryption, and free-form commands for its WiFi module.
// Each setting travels as one block over the selected link. The addresses, the network name and
// the encryption are kept in Printer.ini (NET) once the printer took them; the WiFi password only
// in the desktop keyring (the dialog says so when none took it), and it is shown masked unless
// "Show" is ticked. A WiFi setting with an encryption but no password is sent only when confirmed.
class CNetSetting : public QDialog {
    Q_OBJECT

public:
    explicit CNetSetting(QWidget* parent = nullptr);
    // With the secret store the password is kept in (tests give their own keyring's).
    CNetSetting(std::shared_ptr<quorlin::commands::SecretStore> secrets, QWidget* parent = nullptr);

private:
    void buildControls();
    void load();
    // The three address boxes; nullopt after the message about a field above 255.
    std::optional<quorlin::commands::NetAddresses> addresses();
    // The WiFi boxes; nullopt when the password is empty for an encryption that needs one and
    // the user chose not to send it.
    std::optional<quorlin::commands::WifiSettings> wifiToSend();
    void onSetAddresses();
    void onSetWifi();
    void onSetAll();
    void onCommandEdited(const QString& text);

    std::shared_ptr<quorlin::commands::SecretStore> m_secrets;
    quorlin::ui::IpAddressEdit* m_ip = nullptr;
    quorlin::ui::IpAddressEdit* m_mask = nullptr;
    quorlin::ui::IpAddressEdit* m_gateway = nullptr;
    QLineEdit* m_ssid = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_showPassword = nullptr;
    QComboBox* m_encryption = nullptr;
    QComboBox* m_command = nullptr;
};
