#include "commands/CommandResult.h"

#include "console/Translate.h"

#include <charconv>

namespace quorlin::commands {

std::string Refusal::message() const
{
    return FillMessage(key, args);
}

std::string FillMessage(std::string_view key, const std::vector<std::string>& args)
{
    const std::string text = TranslateU8(key);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const std::size_t n = static_cast<std::size_t>(next - '1');
        if (text[i] == '%' && next >= '1' && next <= '9' && n < args.size()) {
            out += args[n];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

Built::Built(std::string bytes) : m_blocks{Block{std::move(bytes)}} {}

Built::Built(std::vector<Block> blocks) : m_blocks(std::move(blocks)) {}

Built::Built(Refusal refusal) : m_refusal(std::move(refusal)) {}

std::string Built::joined() const
{
    std::string all;
    for (const Block& block : m_blocks)
        all += block.bytes;
    return all;
}

std::string Bytes(std::initializer_list<std::uint8_t> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string Vendor(std::initializer_list<std::uint8_t> functionAndParameters)
{
    return "\x1F\x1B\x1F" + Bytes(functionAndParameters);
}

Refusal OutOfRange(std::string field, long long min, long long max)
{
    return Refusal{"Please enter an integer between %1 and %2.",
                   {std::to_string(min), std::to_string(max)},
                   std::move(field),
                   std::to_string(min) + " to " + std::to_string(max)};
}

Refusal NotOneOf(std::string field, std::string_view value, std::string allowed)
{
    return Refusal{"\"%1\" is not one of: %2.", {std::string(value), allowed}, std::move(field), allowed};
}

Refusal NoConversion(int codePage)
{
    return Refusal{"The input code page %1 cannot be converted on this system!", {std::to_string(codePage)}, "", ""};
}

std::optional<int> ParseWholeNumber(std::string_view text)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace quorlin::commands
