#pragma once

#include "ui/common/UiText.h"

#include <QPushButton>
#include <QString>

// Small pieces the printer-setting dialogs are built of.
namespace quorlin::ui {

// `widget` with its object name, by which tests and accessibility tools find it.
template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A push button showing the translation of `key`; Enter does not press it unless it is made the
// dialog's default.
inline QPushButton* KeyedButton(QWidget* parent, const char* name, const char* key)
{
    auto* button = Named(new QPushButton(TranslateQ(key), parent), name);
    button->setAutoDefault(false);
    return button;
}

} // namespace quorlin::ui
