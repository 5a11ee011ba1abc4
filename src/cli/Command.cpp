#include "cli/Command.h"

#include "cli/LinkOptions.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace quorlin::cli {
namespace {

constexpr std::size_t kColumns = 100;
constexpr std::size_t kOptionColumn = 28;

std::vector<Command>& Registry()
{
    static std::vector<Command> commands;
    return commands;
}

// Fills words into lines of at most kColumns, each starting with `indent` blanks; the first line
// continues a text already `used` columns long.
std::string Wrap(std::string_view text, std::size_t indent, std::size_t used)
{
    std::string out;
    std::size_t column = used;
    bool lineEmpty = true;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\n') { // an explicit break keeps paragraphs and lists apart
            out += '\n';
            column = 0;
            lineEmpty = true;
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        const std::string_view word = text.substr(at, end - at);
        if (!lineEmpty && column + 1 + word.size() > kColumns) {
            out += '\n';
            column = 0;
            lineEmpty = true;
        }
        if (column < indent) {
            out.append(indent - column, ' ');
            column = indent;
        } else if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
        at = end < text.size() && text[end] == ' ' ? end + 1 : end;
    }
    return out;
}

std::string OptionLines(const std::vector<Option>& options)
{
    std::string out;
    for (const Option& o : options) {
        std::string head = "  " + std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value));
        if (head.size() + 1 > kOptionColumn) {
            out += head + '\n';
            head.clear();
        }
        head.resize(kOptionColumn, ' ');
        out += head + Wrap(o.help, kOptionColumn, kOptionColumn) + '\n';
    }
    return out;
}

} // namespace

bool Arguments::Has(std::string_view option) const
{
    return std::any_of(m_options.begin(), m_options.end(), [&](const auto& o) { return o.first == option; });
}

std::optional<std::string> Arguments::Value(std::string_view option) const
{
    for (auto it = m_options.rbegin(); it != m_options.rend(); ++it)
        if (it->first == option)
            return it->second;
    return std::nullopt;
}

std::vector<std::string> Arguments::Values(std::string_view option) const
{
    std::vector<std::string> values;
    for (const auto& [name, value] : m_options)
        if (name == option && value)
            values.push_back(*value);
    return values;
}

std::optional<int> Arguments::Int(std::string_view option, int min, int max) const
{
    const auto text = Value(option);
    if (!text)
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size() || value < min || value > max)
        throw UsageError("bad value '" + *text + "' for " + std::string(option) + ": expected a whole number from " +
                         std::to_string(min) + " to " + std::to_string(max));
    return value;
}

int Arguments::Int(std::string_view option, int min, int max, int fallback) const
{
    return Int(option, min, max).value_or(fallback);
}

void Arguments::ExpectPositional(std::size_t count, std::string_view what) const
{
    if (m_positional.size() != count)
        throw UsageError(std::string(count == 1 ? "expected one " : "expected ") + std::string(what) + ", got " +
                         std::to_string(m_positional.size()) + " argument(s)");
}

void Arguments::Add(std::string_view option, std::optional<std::string> value)
{
    m_options.emplace_back(std::string(option), std::move(value));
}

void Arguments::AddPositional(std::string value)
{
    m_positional.push_back(std::move(value));
}

CommandGroup::CommandGroup(std::initializer_list<Command> commands)
{
    Registry().insert(Registry().end(), commands);
}

std::vector<Command> Commands()
{
    std::vector<Command> sorted = Registry();
    std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    return sorted;
}

const Command* FindCommand(const std::vector<Command>& commands, const std::vector<std::string_view>& args,
                           std::size_t at, std::size_t& words)
{
    for (words = 2; words >= 1; --words) {
        if (at + words > args.size())
            continue;
        std::string name(args[at]);
        if (words == 2)
            name += " " + std::string(args[at + 1]);
        for (const Command& c : commands)
            if (c.name == name)
                return &c;
    }
    return nullptr;
}

const Option* FindOption(const Command& command, std::string_view name)
{
    for (const Option& o : command.options)
        if (o.name == name)
            return &o;
    return command.sends ? FindLinkOption(name) : nullptr;
}

std::size_t LeadingLinkOptions(const std::vector<std::string_view>& args, const Option** unfinished)
{
    if (unfinished)
        *unfinished = nullptr;
    std::size_t i = 0;
    while (i < args.size()) {
        const std::size_t eq = args[i].find('=');
        const Option* option = FindLinkOption(args[i].substr(0, eq));
        if (!option)
            break;
        const bool takesNext = !option->value.empty() && eq == std::string_view::npos;
        if (takesNext && i + 1 == args.size() && unfinished)
            *unfinished = option;
        i += takesNext && i + 1 < args.size() ? 2 : 1;
    }
    return i;
}

std::optional<Arguments> Parse(const Command& command, const std::vector<std::string_view>& args)
{
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.AddPositional(std::string(arg));
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(HelpText(command).c_str(), stdout);
            return std::nullopt;
        }
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = std::string(arg.substr(eq + 1));
            arg = arg.substr(0, eq);
        }
        const Option* option = FindOption(command, arg);
        if (!option)
            throw UsageError("unknown option '" + std::string(arg) + "' for " + std::string(command.name) +
                             " (see quorlinctl " + std::string(command.name) +
                             " --help; put text that starts "
                             "with a dash after --)");
        if (option->value.empty() && value)
            throw UsageError(std::string(arg) + " takes no value");
        if (!option->value.empty() && !value) {
            if (i + 1 >= args.size())
                throw UsageError(std::string(arg) + " needs a value (" + std::string(option->value) + ")");
            value = std::string(args[++i]);
        }
        parsed.Add(arg, std::move(value));
    }
    return parsed;
}

std::string HelpText(const Command& command)
{
    std::string text = "usage: quorlinctl " + std::string(command.name);
    if (!command.synopsis.empty())
        text += " " + Wrap(command.synopsis, 4, text.size() + 1);
    text += "\n\n" + Wrap(command.details.empty() ? command.summary : command.details, 0, 0) + "\n";
    std::vector<Option> options = command.options;
    options.push_back({"-h, --help", "", "show this help"});
    text += "\noptions:\n" + OptionLines(options);
    if (command.sends)
        text += "\nlink options (default: the settings in Printer.ini, see quorlinctl paths):\n" +
                OptionLines(std::vector<Option>(LinkOptionSpecs().begin(), LinkOptionSpecs().end()));
    return text;
}

void PrintError(std::string_view message)
{
    std::fprintf(stderr, "quorlinctl: %.*s\n", static_cast<int>(message.size()), message.data());
}

} // namespace quorlin::cli
