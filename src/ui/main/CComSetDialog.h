#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
namespace quorlin::ui {
class IpAddressEdit;
}

// The port settings dialog: serial framing (data bits, parity, stop bits, behind a "Lock" box),
// the network connection timeout and the address the network monitor connects to.
class CComSetDialog : public QDialog {
    Q_OBJECT

public:
    struct Values {
        int dataBits = 8;       // 4 to 8
        int parity = 0;         // 0 none, 1 odd, 2 even, 3 mark, 4 space
        int stopBits = 0;       // 0 one, 1 one and a half, 2 two
        int timeoutSeconds = 1; // 1 to 30
        QString monitorAddress;
        bool monitorFollowsPrinter = true;
    };

    // `printerAddress` is what the monitor address becomes while "默认" is ticked.
    CComSetDialog(const Values& current, const QString& printerAddress, QWidget* parent = nullptr);

    // The values after OK (unchanged ones where the dialog was cancelled).
    Values values() const { return m_values; }

    // OK: takes the lists and the address field.
    void accept() override;

signals:
    // "默认" was toggled; the caller stores it at once, so it survives Cancel.
    void followPrinterChanged(bool follows);

private:
    void buildControls();
    void onLockToggled(bool locked);
    void onDefaultToggled(bool follows);

    Values m_values;
    QString m_printerAddress;
    QComboBox* m_dataBits = nullptr;
    QComboBox* m_parity = nullptr;
    QComboBox* m_stopBits = nullptr;
    QComboBox* m_timeout = nullptr;
    quorlin::ui::IpAddressEdit* m_monitorIp = nullptr;
    QCheckBox* m_default = nullptr;
    QCheckBox* m_lock = nullptr;
};
