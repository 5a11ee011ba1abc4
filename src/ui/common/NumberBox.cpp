#include "ui/common/NumberBox.h"

#include "ui/common/InfoBox.h"
#include "ui/common/UiText.h"

#include <QLineEdit>

namespace quorlin::ui {

std::optional<int> TakeWholeNumber(QWidget* parent, QLineEdit* edit, std::optional<std::pair<int, int>> range)
{
    bool whole = false;
    const int value = edit->text().trimmed().toInt(&whole);
    if (whole && (!range || (value >= range->first && value <= range->second)))
        return value;
    InfoBox(parent, whole
                        ? TranslateQ("Please enter an integer between %1 and %2.").arg(range->first).arg(range->second)
                        : TranslateQ("Please enter an integer."));
    edit->setFocus();
    edit->selectAll();
    return std::nullopt;
}

} // namespace quorlin::ui
