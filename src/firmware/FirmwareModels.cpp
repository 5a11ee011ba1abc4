#include "firmware/FirmwareModels.h"

#include "firmware/FirmwareWire.h"

#include <algorithm>

namespace quorlin::firmware {

namespace {

constexpr std::string_view kListTag = "KDMOAppM";
constexpr std::string_view kNextTag = "KDMOApp";
constexpr std::string_view kMcu = "MCU";
constexpr std::size_t kMcuTagLength = 4; // "MCU" and its separator

// A model entry as compared: "*" removed, then the parts around the first ":".
struct ModelParts {
    std::string name;
    std::string detail;

    bool operator==(const ModelParts&) const = default;
};

ModelParts Parts(std::string_view entry)
{
    std::string plain;
    std::copy_if(entry.begin(), entry.end(), std::back_inserter(plain), [](char c) { return c != '*'; });
    const auto colon = plain.find(':');
    if (colon == std::string::npos)
        return {plain, {}};
    const auto second = plain.find(':', colon + 1);
    return {plain.substr(0, colon), plain.substr(colon + 1, second == std::string::npos ? second : second - colon - 1)};
}

} // namespace

std::string UnmaskText(std::span<const std::uint8_t> masked)
{
    std::string text;
    text.reserve(masked.size());
    for (const std::uint8_t b : masked)
        if (const auto c = static_cast<std::uint8_t>(b ^ kTextMask); c != 0)
            text += static_cast<char>(c);
    return text;
}

std::vector<std::string> ModelListFromText(std::string_view text, ModelListProblem& problem)
{
    const auto tag = text.find(kListTag);
    if (tag == std::string_view::npos) {
        problem = ModelListProblem::NoTag;
        return {};
    }
    std::string_view list = text.substr(tag + kListTag.size());
    list = list.substr(0, list.find(kNextTag));
    if (list.find(kMcu) == std::string_view::npos) {
        problem = ModelListProblem::NoMcu;
        return {};
    }
    problem = ModelListProblem::None;
    return SplitEntries(list.substr(std::min(kMcuTagLength, list.size())));
}

std::vector<std::string> SplitEntries(std::string_view text)
{
    std::vector<std::string> entries;
    for (;;) {
        const auto comma = text.find(',');
        entries.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return entries;
        text.remove_prefix(comma + 1);
    }
}

std::string DecodeModelReply(std::span<const std::uint8_t> reply)
{
    std::string text;
    bool opened = false;
    for (const std::uint8_t b : reply) {
        const char c = static_cast<char>(b ^ kTextMask);
        if (c == kModelReplyClose)
            break;
        if (!opened)
            opened = c == kModelReplyOpen;
        else if (c != '\0')
            text += c;
    }
    return text;
}

std::optional<std::string> UnlistedModel(std::string_view replyText, const std::vector<std::string>& models)
{
    for (const std::string& entry : SplitEntries(replyText)) {
        if (entry.find('*') == std::string::npos || entry.find(':') == std::string::npos)
            continue;
        const ModelParts wanted = Parts(entry);
        const bool listed =
            std::any_of(models.begin(), models.end(), [&](const std::string& m) { return Parts(m) == wanted; });
        if (!listed)
            return entry;
    }
    return std::nullopt;
}

} // namespace quorlin::firmware
