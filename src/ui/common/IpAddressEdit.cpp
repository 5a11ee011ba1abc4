#include "ui/common/IpAddressEdit.h"

#include "link/TcpConnection.h"
#include "ui/common/InfoBox.h"
#include "ui/common/UiText.h"

#include <QRegularExpressionValidator>
#include <QStringList>

namespace quorlin::ui {

IpAddressEdit::IpAddressEdit(const char* labelKey, QWidget* parent) : QLineEdit(parent), m_labelKey(labelKey)
{
    static const QRegularExpression kDotted(QStringLiteral(R"(\d{0,3}(\.\d{0,3}){0,3})"));
    setValidator(new QRegularExpressionValidator(kDotted, this));
    setMaxLength(15);
}

QString IpAddressEdit::address() const
{
    return Normalize(text());
}

std::optional<std::uint32_t> IpAddressEdit::value() const
{
    return ParseIpv4(address().toStdString());
}

std::optional<std::uint32_t> IpAddressEdit::take()
{
    if (const auto v = value())
        return v;
    // The label as the window shows it, without its colon.
    QString label = TranslateQ(m_labelKey).trimmed();
    while (label.endsWith(QLatin1Char(':')) || label.endsWith(QChar(0xFF1A)) || label.endsWith(QLatin1Char(';')))
        label.chop(1);
    InfoBox(this, TranslateQ("%1: %2 is no address; each of its four fields is 0 to 255.").arg(label, text()));
    setFocus();
    selectAll();
    return std::nullopt;
}

QString IpAddressEdit::Normalize(const QString& text)
{
    QStringList parts = text.split(QLatin1Char('.'));
    QStringList out;
    for (int i = 0; i < 4; ++i)
        out << QString::number(i < parts.size() ? parts[i].trimmed().toInt() : 0);
    return out.join(QLatin1Char('.'));
}

} // namespace quorlin::ui
