#pragma once

#include <QLineEdit>

#include <cstdint>
#include <optional>

// An IPv4 address field: accepts dotted digits only and reads missing or blank fields as 0, so
// "10.0.1" is the address 10.0.1.0. A field above 255 makes no address: it is refused with a
// message that names the field, never cut down to 255.
namespace quorlin::ui {

class IpAddressEdit : public QLineEdit {
    Q_OBJECT

public:
    // `labelKey` is the English key of the field's label, named in the refusal.
    explicit IpAddressEdit(const char* labelKey, QWidget* parent = nullptr);

    // The dotted address shown, completed ("10.0.1" reads as "10.0.1.0"); its fields as typed.
    QString address() const;
    // The address, or nullopt while a field is above 255.
    std::optional<std::uint32_t> value() const;
    // The address; a field above 255 shows the message naming the field, gives it the focus and
    // yields nullopt, so that nothing is sent or stored.
    std::optional<std::uint32_t> take();

    static QString Normalize(const QString& text);

private:
    const char* m_labelKey;
};

} // namespace quorlin::ui
