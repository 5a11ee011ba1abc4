#include "ui/InfoBox.h"

#include <QMessageBox>
#include <QWidget>

namespace quorlin::ui {
namespace {

std::function<void(const QString&)>& Observer()
{
    static std::function<void(const QString&)> observer;
    return observer;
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

} // namespace quorlin::ui
