#pragma once

#include <QPlainTextEdit>

// The composer's text area: a plain-text edit that accepts a file dragged from the desktop.
// Only the first dropped item counts; a symbolic link or a desktop link file (Type=Link with a
// file URL) is followed to its target. A regular file is announced with fileDropped; folders
// and anything else change nothing.
class CDropEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CDropEdit(QWidget* parent = nullptr);

    // The regular file a dropped item stands for, or an empty string.
    static QString ResolveDroppedItem(const QString& path);

    // Takes a drop's content: true when it named a local item (whether or not that was a file).
    bool takeDrop(const QMimeData* mime);

signals:
    void fileDropped(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
