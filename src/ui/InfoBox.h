#pragma once

#include <QString>

#include <functional>

class QWidget;

// Input errors and validation messages: an information box with one OK button. Tests install an
// observer that receives the text instead of a modal box being shown.
namespace quorlin::ui {

void InfoBox(QWidget* parent, const QString& text);

// While set, InfoBox hands its text to `observer` and shows nothing. Pass nullptr to reset.
void SetInfoBoxObserver(std::function<void(const QString&)> observer);

} // namespace quorlin::ui
