#pragma once

#include "ui/common/UiText.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QPushButton;
namespace quorlin::ui {
class IpAddressEdit;
}

// The main window's network group: this computer's address, the printer's address, a new
// address and ID for the printer, and the buttons of the network commands.
class NetworkGroupPanel : public QWidget {
    Q_OBJECT

public:
    explicit NetworkGroupPanel(QWidget* parent = nullptr);

    // The four fields, dotted and complete ("10.0.1" reads "10.0.1.0").
    QString localIp() const;
    void setLocalIp(const QString& address);
    QString printerIp() const;
    void setPrinterIp(const QString& address);
    QString newIp() const;
    void setNewIp(const QString& address);
    QString newId() const;
    void setNewId(const QString& address);

    enum class Field { Local, Printer, New, NewId };
    // A field's address; a field above 255 shows the message naming it and gives nullopt.
    std::optional<std::uint32_t> take(Field field) const;

    // A network command's button by its object name ("refresh", "ping", "connectTest", ...).
    QPushButton* button(const char* name) const;

    void retranslate();

signals:
    // The printer address was edited and confirmed (Enter, Tab or leaving the field).
    void printerAddressEdited(const QString& address);

private:
    quorlin::ui::KeyedTexts m_texts;
    quorlin::ui::IpAddressEdit* m_localIp = nullptr;
    quorlin::ui::IpAddressEdit* m_printerIp = nullptr;
    quorlin::ui::IpAddressEdit* m_newIp = nullptr;
    quorlin::ui::IpAddressEdit* m_newId = nullptr;
};
