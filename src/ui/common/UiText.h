#pragma once

#include <QPointer>
#include <QString>

#include <string_view>
#include <utility>
#include <vector>

class QObject;

namespace quorlin::ui {

// The user-interface text of an English key in the current language.
QString TranslateQ(std::string_view key);
// The same for a key whose English text means something else elsewhere, in `context`.
QString TranslateInContextQ(std::string_view context, std::string_view key);
// The context of the controls of a running job (its Stop is no monitor's Stop).
inline constexpr std::string_view kJobContext = "job";

// Controls whose text is an English key: apply() sets each one again to the key's translation
// (group titles, buttons, labels, menu titles and items), at start and at every language change.
class KeyedTexts {
public:
    template <typename T> T* add(T* object, const char* key)
    {
        m_items.emplace_back(object, key);
        return object;
    }
    void apply() const;

private:
    std::vector<std::pair<QPointer<QObject>, const char*>> m_items;
};

} // namespace quorlin::ui
