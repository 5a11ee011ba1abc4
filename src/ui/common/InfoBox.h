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

// A question before something that cannot be undone: Yes and No, No the default. True for Yes.
bool ConfirmBox(QWidget* parent, const QString& text);

// While set, ConfirmBox hands its text to `answer` and takes its reply instead of asking.
void SetConfirmBoxAnswer(std::function<bool(const QString&)> answer);

} // namespace quorlin::ui
