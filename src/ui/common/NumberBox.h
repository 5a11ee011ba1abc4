#pragma once

#include <optional>
#include <utility>

class QLineEdit;
class QWidget;

namespace quorlin::ui {

// The whole number typed in `edit` (blanks around it allowed). When it is not a whole number, or
// lies outside `range`, the framework's validation message is shown ("Please enter an integer."
// or "Please enter an integer between MIN and MAX."), the box gets the focus and nullopt comes
// back.
std::optional<int> TakeWholeNumber(QWidget* parent, QLineEdit* edit,
                                   std::optional<std::pair<int, int>> range = std::nullopt);

} // namespace quorlin::ui
