#include "ui/common/IpAddressEdit.h"

#include <QRegularExpressionValidator>
#include <QStringList>

namespace quorlin::ui {

IpAddressEdit::IpAddressEdit(QWidget* parent) : QLineEdit(parent)
{
    static const QRegularExpression kDotted(QStringLiteral(R"(\d{0,3}(\.\d{0,3}){0,3})"));
    setValidator(new QRegularExpressionValidator(kDotted, this));
    setMaxLength(15);
}

QString IpAddressEdit::address() const
{
    return Normalize(text());
}

QString IpAddressEdit::Normalize(const QString& text)
{
    QStringList parts = text.split(QLatin1Char('.'));
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        const int value = i < parts.size() ? parts[i].trimmed().toInt() : 0;
        out << QString::number(std::clamp(value, 0, 255));
    }
    return out.join(QLatin1Char('.'));
}

} // namespace quorlin::ui
