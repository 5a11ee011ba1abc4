#include "ui/UiText.h"

#include "console/Translate.h"

namespace quorlin::ui {

QString TranslateQ(std::string_view key)
{
    return QString::fromStdU16String(TranslateText(key));
}

} // namespace quorlin::ui
