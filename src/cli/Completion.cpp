#include "cli/Completion.h"

#include "cli/Command.h"
#include "cli/LinkOptions.h"
#include "link/PortInventory.h"

#include <algorithm>
#include <array>

namespace quorlin::cli {
namespace {

// Placeholders of option values that name a file or folder.
constexpr std::array<std::string_view, 6> kFileWords{"FILE", "PATH", "DIR", "FOLDER", "IMAGE", "OUT"};

class Candidates {
public:
    explicit Candidates(std::string_view typed) : m_typed(typed) {}

    void Add(std::string_view candidate)
    {
        if (candidate.starts_with(m_typed) && std::find(m_list.begin(), m_list.end(), candidate) == m_list.end())
            m_list.emplace_back(candidate);
    }
    void AddFiles() { m_list.emplace_back(kCompleteFiles); }
    std::vector<std::string> Take() { return std::move(m_list); }

private:
    std::string_view m_typed;
    std::vector<std::string> m_list;
};

// The choices of a placeholder written "a|b|c", each after `prefix`; false for any other.
bool AddChoices(Candidates& out, std::string_view placeholder, const std::string& prefix)
{
    if (placeholder.find('|') == std::string_view::npos)
        return false;
    for (std::size_t at = 0; at <= placeholder.size();) {
        const std::size_t end = std::min(placeholder.find('|', at), placeholder.size());
        out.Add(prefix + std::string(placeholder.substr(at, end - at)));
        at = end + 1;
    }
    return true;
}

// The values `option` takes, each after `prefix` ("--port=" when typed in one word).
void AddValues(Candidates& out, const Option& option, const std::string& prefix, std::string_view typedValue)
{
    const std::string_view placeholder = option.value;
    if (AddChoices(out, placeholder, prefix))
        return;
    if (option.name == "--device") {
        for (const PortEntry& port : ListPorts())
            if (port.kind != PortKind::USB)
                out.Add(prefix + port.node.string());
        if (prefix.empty() && typedValue.starts_with('/'))
            out.AddFiles();
        return;
    }
    if (prefix.empty() && std::any_of(kFileWords.begin(), kFileWords.end(), [&](std::string_view w) {
            return placeholder.find(w) != std::string_view::npos;
        }))
        out.AddFiles();
}

// `typed` starts with a dash: option names, or the value of "--name=...".
template <typename Find>
void AddOptions(Candidates& out, std::string_view typed, const std::vector<Option>& options, Find find)
{
    if (const std::size_t eq = typed.find('='); eq != std::string_view::npos) {
        if (const Option* option = find(typed.substr(0, eq)); option && !option->value.empty())
            AddValues(out, *option, std::string(typed.substr(0, eq + 1)), typed.substr(eq + 1));
        return;
    }
    for (const Option& o : options)
        out.Add(o.name);
    out.Add("--help");
}

std::vector<Option> LinkOptionList()
{
    return {LinkOptionSpecs().begin(), LinkOptionSpecs().end()};
}

// The option that `word` names and that waits for its value in the next word; null otherwise.
const Option* AwaitsValue(const Option* option, std::string_view word)
{
    return option && !option->value.empty() && word.find('=') == std::string_view::npos ? option : nullptr;
}

std::string_view OptionName(std::string_view word)
{
    return word.substr(0, word.find('='));
}

// After the command's name: its options, the value of the option before, or an argument.
std::vector<std::string> CompleteCommand(const Command& command, const std::vector<std::string_view>& before,
                                         std::size_t at, std::string_view typed)
{
    Candidates out(typed);
    bool optionsEnded = false;
    std::size_t arguments = 0;
    for (std::size_t i = at; i < before.size(); ++i) {
        if (before[i] == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !before[i].starts_with('-')) {
            ++arguments;
            continue;
        }
        if (const Option* option = AwaitsValue(FindOption(command, OptionName(before[i])), before[i])) {
            if (i + 1 == before.size()) {
                AddValues(out, *option, "", typed);
                return out.Take();
            }
            ++i;
        }
    }
    if (!optionsEnded && typed.starts_with('-')) {
        std::vector<Option> options = command.options;
        if (command.sends)
            options.insert(options.end(), LinkOptionSpecs().begin(), LinkOptionSpecs().end());
        AddOptions(out, typed, options, [&](std::string_view name) { return FindOption(command, name); });
        return out.Take();
    }
    // A synopsis that begins "mono|logo|nv" names the choices of the first argument.
    if (arguments == 0 && AddChoices(out, command.synopsis.substr(0, command.synopsis.find(' ')), ""))
        return out.Take();
    out.AddFiles();
    return out.Take();
}

} // namespace

std::vector<std::string> Complete(const std::vector<std::string_view>& words)
{
    if (words.empty())
        return {};
    const std::string_view typed = words.back();
    const std::vector<std::string_view> before(words.begin(), words.end() - 1);
    Candidates out(typed);

    // Link options may come first; the last of them may still wait for its value.
    const Option* unfinished = nullptr;
    const std::size_t at = LeadingLinkOptions(before, &unfinished);
    if (unfinished) {
        AddValues(out, *unfinished, "", typed);
        return out.Take();
    }
    const std::vector<Command> commands = Commands();
    if (at == before.size()) {
        if (typed.starts_with('-')) {
            AddOptions(out, typed, LinkOptionList(), FindLinkOption);
            out.Add("--version");
            return out.Take();
        }
        for (const Command& c : commands)
            out.Add(c.name.substr(0, c.name.find(' ')));
        return out.Take();
    }
    std::size_t nameWords = 0;
    const Command* command = FindCommand(commands, before, at, nameWords);
    // The second word of a two-word name ("logo download").
    if (at + 1 == before.size() && !typed.starts_with('-'))
        for (const Command& c : commands)
            if (c.name.starts_with(std::string(before[at]) + " "))
                out.Add(c.name.substr(before[at].size() + 1));
    if (!command)
        return out.Take();
    std::vector<std::string> rest = CompleteCommand(*command, before, at + nameWords, typed);
    std::vector<std::string> all = out.Take();
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

} // namespace quorlin::cli
