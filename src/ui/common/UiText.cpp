#include "ui/common/UiText.h"

#include "console/Translate.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

namespace quorlin::ui {

QString TranslateQ(std::string_view key)
{
    return QString::fromStdU16String(TranslateText(key));
}

QString TranslateInContextQ(std::string_view context, std::string_view key)
{
    return QString::fromStdString(TranslateInContext(context, key));
}

void KeyedTexts::apply() const
{
    for (const auto& [object, key] : m_items) {
        const QString text = TranslateQ(key);
        if (auto* group = qobject_cast<QGroupBox*>(object))
            group->setTitle(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(object))
            button->setText(text);
        else if (auto* label = qobject_cast<QLabel*>(object))
            label->setText(text);
        else if (auto* menu = qobject_cast<QMenu*>(object))
            menu->setTitle(text);
        else if (auto* action = qobject_cast<QAction*>(object))
            action->setText(text);
    }
}

} // namespace quorlin::ui
