#include "ui/common/CommonLook.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>

namespace quorlin::ui {
namespace {

constexpr const char* kStyle = R"(
QLabel { background: transparent; }
QPushButton {
  border: 1px solid #6f8fb8; border-radius: 7px; padding: 3px 10px; min-height: 18px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d6e4f3);
}
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e6f0fa); }
QPushButton:pressed { background: #c3d6ec; }
QPushButton:focus { border: 1px solid #2a5d9f; }
QPushButton:disabled { color: #98a4b3; border-color: #bcc7d4; background: #edf1f6; }
)";

} // namespace

void ApplyCommonLook(QWidget* dialog)
{
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, QColor(kBackgroundRed, kBackgroundGreen, kBackgroundBlue));
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
    dialog->setStyleSheet(QString::fromLatin1(kStyle));
}

QPixmap PrinterPicture(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    // paper coming out of the top, the printer body, the slot and a status lamp
    p.setPen(QPen(QColor(0x55, 0x66, 0x77), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(18, 6, 28, 26));
    for (int y = 12; y <= 24; y += 6)
        p.drawLine(QPointF(22, y), QPointF(42, y));
    QPainterPath body;
    body.addRoundedRect(QRectF(6, 26, 52, 30), 6, 6);
    p.setBrush(QColor(0x2e, 0x5f, 0x9e));
    p.drawPath(body);
    p.setBrush(QColor(0x1b, 0x2f, 0x4a));
    p.drawRect(QRectF(14, 32, 36, 4));
    p.setBrush(QColor(0x4c, 0xd1, 0x37));
    p.drawEllipse(QPointF(48, 48), 3, 3);
    return pixmap;
}

} // namespace quorlin::ui
