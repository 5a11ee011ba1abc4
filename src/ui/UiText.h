#pragma once

#include <QString>

#include <string_view>

namespace quorlin::ui {

// The user-interface text of an English key in the current language.
QString TranslateQ(std::string_view key);

} // namespace quorlin::ui
