#include "commands/ChoiceList.h"

#include <cctype>

namespace quorlin::commands {

bool SameName(std::string_view a, std::string_view b)
{
    const auto skip = [](std::string_view s, std::size_t i) {
        while (i < s.size() && (s[i] == '-' || s[i] == '_' || s[i] == ' '))
            ++i;
        return i;
    };
    std::size_t i = skip(a, 0), j = skip(b, 0);
    for (; i < a.size() && j < b.size(); i = skip(a, i + 1), j = skip(b, j + 1))
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[j])))
            return false;
    return i == a.size() && j == b.size();
}

} // namespace quorlin::commands
