#pragma once

#include <QPixmap>

class QWidget;

// The look every dialog of the tool shares: a pale blue background, static texts drawn on it
// transparently and rounded push buttons.
namespace quorlin::ui {

inline constexpr int kBackgroundRed = 239, kBackgroundGreen = 247, kBackgroundBlue = 255;

void ApplyCommonLook(QWidget* dialog);

// The picture beside the product label and the window icon: a receipt printer.
QPixmap PrinterPicture(int size);

} // namespace quorlin::ui
