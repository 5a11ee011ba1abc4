#include "ui/main/CDropEdit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// A desktop entry of Type=Link points at its URL; only local files count.
QString DesktopLinkTarget(const QString& path)
{
    QFile file(path);
    if (file.size() > 64 * 1024 || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool isLink = false;
    QString url;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line == QLatin1String("Type=Link"))
            isLink = true;
        else if (line.startsWith(QLatin1String("URL=")))
            url = line.mid(4);
    }
    const QUrl target(url);
    return isLink && target.isLocalFile() ? target.toLocalFile() : QString();
}

QString FirstLocalFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return {};
    const QUrl first = mime->urls().constFirst();
    return first.isLocalFile() ? first.toLocalFile() : QString();
}

// Follows symbolic links and desktop links; `hops` bounds a chain of links pointing at each other.
QString Resolve(const QString& path, int hops)
{
    QFileInfo info(path);
    if (info.isSymLink())
        info = QFileInfo(info.canonicalFilePath()); // empty when the link is dangling
    if (info.filePath().isEmpty() || !info.isFile())
        return {};
    if (info.suffix() == QLatin1String("desktop")) {
        const QString target = DesktopLinkTarget(info.filePath());
        if (!target.isEmpty())
            return hops > 0 ? Resolve(target, hops - 1) : QString();
    }
    return info.absoluteFilePath();
}

} // namespace

CDropEdit::CDropEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setAcceptDrops(true);
}

QString CDropEdit::ResolveDroppedItem(const QString& path)
{
    return Resolve(path, 8);
}

void CDropEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (!FirstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragEnterEvent(event);
}

void CDropEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (!FirstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragMoveEvent(event);
}

bool CDropEdit::takeDrop(const QMimeData* mime)
{
    const QString dropped = FirstLocalFile(mime);
    if (dropped.isEmpty())
        return false;
    const QString file = ResolveDroppedItem(dropped);
    if (!file.isEmpty())
        emit fileDropped(file);
    return true;
}

void CDropEdit::dropEvent(QDropEvent* event)
{
    if (takeDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        QPlainTextEdit::dropEvent(event); // dragged text is inserted as usual
}
