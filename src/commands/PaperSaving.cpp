#include "commands/PaperSaving.h"

#include <algorithm>

namespace quorlin::commands {

std::size_t PaperSavingChoiceCount(const PaperSavingFunction& function)
{
    return static_cast<std::size_t>(
        std::count_if(function.choices.begin(), function.choices.end(), [](std::string_view c) { return !c.empty(); }));
}

Built SetPaperSaving(int function, int position)
{
    if (function < 0 || static_cast<std::size_t>(function) >= kPaperSavingFunctions.size())
        return OutOfRange("function", 0, static_cast<long long>(kPaperSavingFunctions.size()) - 1);
    const PaperSavingFunction& f = kPaperSavingFunctions[static_cast<std::size_t>(function)];
    const auto count = static_cast<int>(PaperSavingChoiceCount(f));
    if (position < 0 || position >= count)
        return OutOfRange(std::string(f.name), 0, count - 1);
    return Vendor({0x00, 0x0A, f.function, static_cast<std::uint8_t>(position * f.step)});
}

} // namespace quorlin::commands
