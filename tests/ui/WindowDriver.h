#pragma once

#include "ui/main/CDropEdit.h"
#include "ui/main/CTrellanDlg.h"
#include "ui/common/LinkRunner.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>

// Driving the main window in tests: its controls by object name, and waiting for the link worker.
namespace quorlin::test {

template <typename T> T* Child(QWidget& w, const char* name)
{
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

inline void Type(QWidget& w, const QString& text)
{
    Child<CDropEdit>(w, "composer")->setPlainText(text);
}

inline void Click(QWidget& w, const char* name)
{
    Child<QAbstractButton>(w, name)->click();
}

inline QString StatusLine(QWidget& w)
{
    return Child<QLineEdit>(w, "status")->text();
}

// Lets the link worker finish what the window gave it and delivers its reports.
inline void Settle(CTrellanDlg& w)
{
    w.runner()->waitIdle();
    QCoreApplication::processEvents();
}

} // namespace quorlin::test
