#pragma once

#include <QLineEdit>

// An IPv4 address field: accepts dotted digits only and reads missing or blank fields as 0 and
// fields above 255 as 255, so its value is always a complete address.
namespace quorlin::ui {

class IpAddressEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // The dotted address shown, completed ("10.0.1" reads as "10.0.1.0").
    QString address() const;

    static QString Normalize(const QString& text);
};

} // namespace quorlin::ui
