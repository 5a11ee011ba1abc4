#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the configuration command builders hand back: the blocks to write to the printer, or the
// reason the user's choice was refused. Builders do no I/O; the caller sends the blocks in order,
// each in one write, and goes on with the next block when one fails (each is a command of its
// own), or shows the refusal and sends nothing.
namespace quorlin::commands {

// One block for the printer, written in one call and never split.
struct Block {
    std::string bytes;
    // How long to wait after this block before the next one (the printer is still busy with it).
    std::chrono::milliseconds pauseAfter{0};
};

// Why a command was refused. Nothing of a refused command reaches the printer.
struct Refusal {
    std::string key;               // English message key (TranslateU8); may hold %1, %2, ...
    std::vector<std::string> args; // what %1, %2, ... stand for
    std::string field;             // the value that was refused ("maxLength"), so a dialog can focus it
    std::string allowed;           // the accepted values in words, for the command line ("50 to 500")

    // The message in the current interface language with its arguments filled in.
    std::string message() const;
};

// The message `key` (an English key) in the current interface language, %1, %2, ... filled in.
std::string FillMessage(std::string_view key, const std::vector<std::string>& args);

// Typed texts went out in code page `used` in place of the input code page `asked`.
struct TextCodePageSwap {
    int asked = 0;
    int used = 0;
};

// The result of a builder: either blocks or a refusal, never both.
class Built {
public:
    Built(std::string bytes); // one block
    Built(std::vector<Block> blocks);
    Built(Refusal refusal);

    bool ok() const { return !m_refusal; }
    const std::vector<Block>& blocks() const { return m_blocks; }
    // Only meaningful when !ok().
    const Refusal& refusal() const { return *m_refusal; }
    // The bytes of every block one after the other.
    std::string joined() const;

    // Set when the blocks' typed texts are not in the input code page (SettingText.h).
    const std::optional<TextCodePageSwap>& textCodePage() const { return m_textCodePage; }
    void setTextCodePage(TextCodePageSwap swap) { m_textCodePage = swap; }

private:
    std::vector<Block> m_blocks;
    std::optional<Refusal> m_refusal;
    std::optional<TextCodePageSwap> m_textCodePage;
};

// The printer's own setting family: US ESC US (1F 1B 1F) followed by a function byte and its
// parameters.
std::string Vendor(std::initializer_list<std::uint8_t> functionAndParameters);
std::string Bytes(std::initializer_list<std::uint8_t> bytes);

// The framework's validation message for a whole number outside min..max.
Refusal OutOfRange(std::string field, long long min, long long max);
// A value that is not one of the allowed ones ("9600, 19200, 38400, 115200").
Refusal NotOneOf(std::string field, std::string_view value, std::string allowed);

// The refusal when this system cannot convert text to a code page (EncodeCodePage failed).
Refusal NoConversion(int codePage);

// The strict reading of a typed whole number: optional sign and decimal digits only, nothing
// before or after. std::nullopt for anything else, including values beyond the int range.
std::optional<int> ParseWholeNumber(std::string_view text);

} // namespace quorlin::commands
