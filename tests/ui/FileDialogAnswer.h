// Answering the file dialog that a click opens, in dialog tests.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace quorlin::test {

namespace detail {
// Picks `path` (or cancels when it is empty) until the dialog has closed: a file dialog still
// reading its folder when it is first accepted can take no notice and stay open.
inline void PickUntilClosed(QPointer<QFileDialog> dialog, const QString& path)
{
    if (!dialog || !dialog->isVisible())
        return;
    if (path.isEmpty()) {
        dialog->reject();
    } else {
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept"); // a protected slot
    }
    QTimer::singleShot(50, [dialog, path] { PickUntilClosed(dialog, path); });
}
} // namespace detail

// Answers the next file dialog: `note` sees it first, then `path` is picked, or the dialog is
// cancelled when `path` is empty.
inline void AnswerFileDialog(const QString& path, std::function<void(QFileDialog&)> note = {})
{
    QTimer::singleShot(20, [path, note = std::move(note)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            AnswerFileDialog(path, note); // not open yet
            return;
        }
        if (note)
            note(*dialog);
        detail::PickUntilClosed(dialog, path);
    });
}

} // namespace quorlin::test
