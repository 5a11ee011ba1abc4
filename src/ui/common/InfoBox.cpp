#include "ui/common/InfoBox.h"

#include <QMessageBox>
#include <QWidget>

namespace quorlin::ui {
namespace {

std::function<void(const QString&)>& Observer()
{
    static std::function<void(const QString&)> observer;
    return observer;
}

std::function<bool(const QString&)>& Answer()
{
    static std::function<bool(const QString&)> answer;
    return answer;
}

} // namespace

void InfoBox(QWidget* parent, const QString& text)
{
    if (Observer()) {
        Observer()(text);
        return;
    }
    const QString title = parent ? parent->window()->windowTitle() : QString();
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

void SetInfoBoxObserver(std::function<void(const QString&)> observer)
{
    Observer() = std::move(observer);
}

bool ConfirmBox(QWidget* parent, const QString& text)
{
    if (Answer())
        return Answer()(text);
    const QString title = parent ? parent->window()->windowTitle() : QString();
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void SetConfirmBoxAnswer(std::function<bool(const QString&)> answer)
{
    Answer() = std::move(answer);
}

} // namespace quorlin::ui
