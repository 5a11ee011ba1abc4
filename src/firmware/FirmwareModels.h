// Model lists: the list a tagged firmware file carries in its masked text, and the printer's
// model reply that the transfer compares with it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin::firmware {

// A tagged file's text: each byte unmasked, zero results dropped, every other value (1 to 255)
// kept as one character.
std::string UnmaskText(std::span<const std::uint8_t> masked);

enum class ModelListProblem { None, NoTag, NoMcu };

// The model list in a tagged file's text: after the first "KDMOAppM", up to the next "KDMOApp"
// or the end; it must contain "MCU", and its first four characters (the tag "MCU" and one
// separator) are dropped before it is split into entries.
std::vector<std::string> ModelListFromText(std::string_view text, ModelListProblem& problem);

// Splits at every comma; the remainder after the last comma is the last entry, also when empty.
std::vector<std::string> SplitEntries(std::string_view text);

// The printer's model reply as text: bytes unmasked, nothing kept before the first "{", zero
// results dropped after it, and the text ends at the first "}".
std::string DecodeModelReply(std::span<const std::uint8_t> reply);

// The first entry of a decoded model reply that names a model the list lacks. Only entries
// with both "*" and ":" are compared: with every "*" removed, the parts before and after the
// first ":" (the latter up to a second ":") must equal those of some list entry. A list entry
// without ":" has the whole entry as its first part and an empty second part.
std::optional<std::string> UnlistedModel(std::string_view replyText, const std::vector<std::string>& models);

} // namespace quorlin::firmware
