#pragma once

#include "commands/CommandResult.h"

#include <string>
#include <string_view>

// Lookups over the setting lists (arrays or spans of entries with a `name`), shared by the
// builders and the command line.
namespace quorlin::commands {

// The entry at `position`, or nullptr when the list has no such position.
template <typename List> auto ChoiceAt(const List& list, int position) -> decltype(&*std::begin(list))
{
    if (position < 0 || static_cast<std::size_t>(position) >= std::size(list))
        return nullptr;
    return &*(std::begin(list) + position);
}

// The command-line words of a list, joined with ", ".
template <typename List> std::string ChoiceNames(const List& list)
{
    std::string names;
    for (const auto& choice : list)
        names += (names.empty() ? "" : ", ") + std::string(choice.name);
    return names;
}

// A position that is not in the list.
template <typename List> Refusal NoSuchChoice(std::string field, const List& list, int position)
{
    return NotOneOf(std::move(field), std::to_string(position), ChoiceNames(list));
}

// Whether two command-line words name the same thing: case, '-', '_' and blanks do not count.
bool SameName(std::string_view a, std::string_view b);

// The position of the entry whose command-line word is `name`, or -1.
template <typename List> int ChoicePosition(const List& list, std::string_view name)
{
    int position = 0;
    for (const auto& choice : list) {
        if (SameName(choice.name, name))
            return position;
        ++position;
    }
    return -1;
}

} // namespace quorlin::commands
