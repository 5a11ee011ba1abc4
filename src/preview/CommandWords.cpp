#include "preview/CommandWords.h"

#include "console/Translate.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <string_view>

namespace quorlin::preview {
namespace {

using nlohmann::json;

constexpr std::size_t kShownText = 48; // characters of printed text or data shown in a line
constexpr std::size_t kKeptText = 256; // bytes of a text run kept for showing

Phrase P(std::string key, std::vector<std::string> args = {})
{
    return {std::move(key), std::move(args)};
}

std::string Num(const json& e, const char* field)
{
    const auto it = e.find(field);
    if (it == e.end() || !it->is_number())
        return "?";
    return it->is_number_float() ? std::to_string(it->get<double>()) : std::to_string(it->get<long long>());
}

bool Flag(const json& e, const char* field)
{
    const auto it = e.find(field);
    return it != e.end() && it->is_boolean() && it->get<bool>();
}

std::string Str(const json& e, const char* field)
{
    const auto it = e.find(field);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// At most kShownText characters in quotes; control characters as dots, so that data from the
// job cannot break the line it is shown in.
std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool continuation = (c & 0xC0) == 0x80;
        if (!continuation && ++characters > kShownText) {
            out += "…";
            break;
        }
        out += c < 0x20 || c == 0x7F ? '.' : static_cast<char>(c);
    }
    return out + "\"";
}

std::vector<std::uint8_t> RawBytes(const json& e)
{
    std::vector<std::uint8_t> bytes;
    const std::string hex = Str(e, "hex");
    const auto digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // Pairs of digits with blanks between; a long record ends in "..." instead.
    for (std::size_t i = 0; i + 1 < hex.size() && digit(hex[i]) && digit(hex[i + 1]); i += 3)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string Hex2(std::uint8_t b)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

// "unknown ESC 99": the prefix the printer knew and the byte it did not, in hexadecimal as the
// HEX composer shows bytes.
std::string UnknownCode(const std::string& cmd, const json& e)
{
    const auto bytes = RawBytes(e);
    if (bytes.empty())
        return cmd;
    if (cmd == "unknown")
        return "unknown byte " + Hex2(bytes[0]);
    return cmd + " " + Hex2(bytes.back());
}

// Mnemonics as manuals write them: the blank of "ESC SP" spelled out.
std::string Mnemonic(std::string cmd)
{
    if (!cmd.empty() && cmd.back() == ' ')
        cmd.replace(cmd.size() - 1, 1, "SP");
    return cmd;
}

const char* OnOff(bool on, const char* onKey, const char* offKey)
{
    return on ? onKey : offKey;
}

// A GS ( k function of the symbols besides QR: the phrase the printer named, its first %s the
// symbol, then its arguments and the stored data.
std::vector<Phrase> SymbolWords(const json& e)
{
    if (!e.contains("phrase"))
        return e.contains("cn") ? std::vector{P("symbol type %s", {Num(e, "cn")})}
                                : std::vector{P("%s symbol", {Str(e, "symbol")})};
    std::vector<std::string> args{Str(e, "symbol")};
    for (const json& arg : e.value("args", json::array()))
        args.push_back(arg.is_string() ? arg.get<std::string>() : arg.dump());
    if (e.contains("data"))
        args.push_back(Quoted(Str(e, "data")));
    return {P(Str(e, "phrase"), std::move(args))};
}

using Words = std::function<std::vector<Phrase>(const json&)>;

// ESC ! and, for two-byte characters, FS !.
std::vector<Phrase> PrintModeWords(const json& e)
{
    std::vector<Phrase> out;
    for (const auto& [field, key] :
         {std::pair{"fontB", "font B"}, std::pair{"bold", "bold on"}, std::pair{"doubleHeight", "double height"},
          std::pair{"doubleWidth", "double width"}, std::pair{"underline", "underline on"}})
        if (Flag(e, field))
            out.push_back(P(key));
    if (out.empty())
        out.push_back(P("normal print"));
    return out;
}

// ESC - and, for two-byte characters, FS -.
std::vector<Phrase> UnderlineWords(const json& e)
{
    return {e.value("underline", 0) == 0 ? P("underline off") : P("underline %s dots", {Num(e, "underline")})};
}

// The page commands do their work in page mode; in standard mode their note says they did nothing.
Words PageWords(const char* key)
{
    return [key](const json& e) { return e.contains("note") ? std::vector<Phrase>{} : std::vector{P(key)}; };
}

// What each command did, by the interpreter's command name. Commands not in the table are
// shown by their mnemonic and note alone.
const std::map<std::string, Words, std::less<>>& WordTable()
{
    static const std::map<std::string, Words, std::less<>> kTable{
        {"ESC @", [](const json&) { return std::vector{P("initialize")}; }},
        {"ESC 2", [](const json&) { return std::vector{P("default line spacing")}; }},
        {"ESC 3", [](const json& e) { return std::vector{P("line spacing %s dots", {Num(e, "dots")})}; }},
        {"ESC J", [](const json& e) { return std::vector{P("print and feed %s dots", {Num(e, "dots")})}; }},
        {"ESC d", [](const json& e) { return std::vector{P("print and feed %s lines", {Num(e, "lines")})}; }},
        {"ESC a", [](const json& e) { return std::vector{P("align " + Str(e, "align"))}; }},
        {"ESC !", PrintModeWords},
        {"ESC E", [](const json& e) { return std::vector{P(OnOff(Flag(e, "bold"), "bold on", "bold off"))}; }},
        {"ESC G", [](const json& e) { return std::vector{P(OnOff(Flag(e, "bold"), "bold on", "bold off"))}; }},
        {"ESC M", [](const json& e) { return std::vector{P("font " + Str(e, "font"))}; }},
        {"ESC t",
         [](const json& e) {
             return std::vector{P("code table %s (%s)", {Num(e, "table"), Str(e, "charset")})};
         }},
        {"ESC p",
         [](const json& e) {
             return std::vector{P("drawer pulse on pin %s, %s ms", {Num(e, "pin"), Num(e, "onMs")})};
         }},
        {"ESC v", [](const json&) { return std::vector{P("status request")}; }},
        {"ESC -", UnderlineWords},
        {"ESC {",
         [](const json& e) {
             return std::vector{P(OnOff(Flag(e, "upsideDown"), "upside down on", "upside down off"))};
         }},
        {"ESC  ", [](const json& e) { return std::vector{P("character spacing %s dots", {Num(e, "dots")})}; }},
        {"ESC $", [](const json& e) { return std::vector{P("print position %s dots", {Num(e, "dots")})}; }},
        {"ESC \\", [](const json& e) { return std::vector{P("move %s dots", {Num(e, "dots")})}; }},
        {"HT", [](const json&) { return std::vector{P("to the next tab stop")}; }},
        {"ESC D",
         [](const json& e) {
             std::string stops;
             for (const auto& stop : e.value("stops", json::array()))
                 stops += (stops.empty() ? "" : ", ") + std::to_string(stop.get<int>());
             return stops.empty() ? std::vector{P("no tab stops")} : std::vector{P("tab stops at %s dots", {stops})};
         }},
        {"ESC R",
         [](const json& e) {
             return std::vector{P("international characters %s (%s)", {Num(e, "set"), Str(e, "name")})};
         }},
        {"ESC L", [](const json&) { return std::vector{P("page mode")}; }},
        {"ESC S", [](const json&) { return std::vector{P("standard mode")}; }},
        {"FF", PageWords("print the page, back to standard mode")},
        {"ESC FF", PageWords("print the page")},
        {"CAN", PageWords("clear the page area")},
        {"ESC T",
         [](const json& e) {
             static const char* const kDirections[] = {"print direction left to right", "print direction bottom to top",
                                                       "print direction right to left",
                                                       "print direction top to bottom"};
             const int n = e.value("direction", -1);
             return n >= 0 && n <= 3 ? std::vector{P(kDirections[n])}
                                     : std::vector{P("print direction %s", {Num(e, "direction")})};
         }},
        {"ESC W",
         [](const json& e) {
             std::vector out{
                 P("page area %s × %s dots at %s, %s", {Num(e, "width"), Num(e, "height"), Num(e, "x"), Num(e, "y")})};
             if (const auto cut = e.find("cut"); cut != e.end())
                 out.push_back(P("cut to %s × %s dots", {Num(*cut, "width"), Num(*cut, "height")}));
             return out;
         }},
        {"GS $", [](const json& e) { return std::vector{P("vertical position %s dots", {Num(e, "dots")})}; }},
        {"GS \\", [](const json& e) { return std::vector{P("move down %s dots", {Num(e, "dots")})}; }},
        {"ESC B", [](const json& e) { return std::vector{P("beep %s times", {Num(e, "beeps")})}; }},
        {"ESC *", [](const json& e) { return std::vector{P("bit image of %s columns", {Num(e, "columns")})}; }},
        {"ESC i", [](const json&) { return std::vector{P("partial cut")}; }},
        {"ESC m", [](const json&) { return std::vector{P("partial cut")}; }},
        {"GS V",
         [](const json& e) {
             std::vector<Phrase> out{P(Str(e, "cut") == "partial" ? "partial cut" : "cut")};
             if (e.value("feedDots", 0) > 0)
                 out.push_back(P("after feeding %s dots", {Num(e, "feedDots")}));
             return out;
         }},
        {"GS !",
         [](const json& e) {
             return std::vector{P("character size %s × %s", {Num(e, "width"), Num(e, "height")})};
         }},
        {"GS H", [](const json& e) { return std::vector{P("barcode text " + Str(e, "hri"))}; }},
        {"GS f", [](const json& e) { return std::vector{P("barcode text font " + Str(e, "font"))}; }},
        {"GS w", [](const json& e) { return std::vector{P("barcode module %s dots", {Num(e, "module")})}; }},
        {"GS h", [](const json& e) { return std::vector{P("barcode height %s dots", {Num(e, "dots")})}; }},
        {"GS B", [](const json& e) { return std::vector{P(OnOff(Flag(e, "reverse"), "reverse on", "reverse off"))}; }},
        {"GS L", [](const json& e) { return std::vector{P("left margin %s dots", {Num(e, "dots")})}; }},
        {"GS W", [](const json& e) { return std::vector{P("print area width %s dots", {Num(e, "dots")})}; }},
        {"GS r", [](const json&) { return std::vector{P("status request")}; }},
        {"GS I", [](const json&) { return std::vector{P("printer ID request")}; }},
        {"GS /", [](const json&) { return std::vector{P("print the downloaded image")}; }},
        {"GS *",
         [](const json& e) {
             return std::vector{P("define a downloaded image of %s × %s dots", {Num(e, "width"), Num(e, "height")})};
         }},
        {"GS v 0",
         [](const json& e) {
             return std::vector{P("raster image of %s × %s dots", {Num(e, "width"), Num(e, "height")})};
         }},
        {"GS k",
         [](const json& e) {
             return std::vector{P("barcode %s %s", {Str(e, "system"), Quoted(Str(e, "data"))})};
         }},
        {"GS ( F",
         [](const json& e) {
             const std::string which = Str(e, "position");
             return std::vector{P(which == "cutPosition" ? "cut position %s dots" : "print start position %s dots",
                                  {std::to_string(e.value("value", json::object()).value("dots", 0))})};
         }},
        {"GS ( k", SymbolWords},
        {"GS ( H",
         [](const json& e) {
             return e.contains("processId") ? std::vector{P("process ID %s", {Quoted(Str(e, "processId"))})}
                                            : std::vector{P("offline response")};
         }},
        {"GS a",
         [](const json& e) {
             // Also the event of each automatic status sent, with "sent".
             return std::vector{Flag(e, "sent")
                                    ? P("status sent")
                                    : P(OnOff(Flag(e, "autoStatus"), "automatic status on", "automatic status off"))};
         }},
        {"QR model", [](const json& e) { return std::vector{P("QR model %s", {Num(e, "model")})}; }},
        {"QR module size", [](const json& e) { return std::vector{P("QR module %s dots", {Num(e, "module")})}; }},
        {"QR error level", [](const json& e) { return std::vector{P("QR error correction %s", {Str(e, "level")})}; }},
        {"QR store", [](const json& e) { return std::vector{P("QR data %s", {Quoted(Str(e, "data"))})}; }},
        {"QR print",
         [](const json& e) {
             return e.contains("version") ? std::vector{P("print QR symbol, version %s", {Num(e, "version")})}
                                          : std::vector{P("print QR symbol")};
         }},
        {"FS .", [](const json&) { return std::vector{P("double-byte characters off")}; }},
        {"FS &", [](const json&) { return std::vector{P("double-byte characters on")}; }},
        // The modes of two-byte characters; the mnemonic says they are not those of ESC ! and ESC -.
        {"FS !", PrintModeWords},
        {"FS -", UnderlineWords},
        {"FS W",
         [](const json& e) {
             return std::vector{P(OnOff(Flag(e, "quadruple"), "quadruple size on", "quadruple size off"))};
         }},
        {"FS S",
         [](const json& e) {
             return std::vector{P("character spacing %s dots left, %s dots right", {Num(e, "left"), Num(e, "right")})};
         }},
        {"FS C", [](const json& e) { return std::vector{P("code system %s", {Str(e, "codeSystem")})}; }},
        {"FS ( A", [](const json& e) { return std::vector{P("font " + Str(e, "font"))}; }},
        {"FS q",
         [](const json& e) {
             std::string sizes;
             for (const auto& logo : e.value("logos", json::array()))
                 sizes += (sizes.empty() ? "" : ", ") + std::to_string(logo.value("width", 0)) + " × " +
                          std::to_string(logo.value("height", 0));
             return sizes.empty() ? std::vector{P("store NV logos")} : std::vector{P("store NV logos: %s", {sizes})};
         }},
        {"FS p", [](const json& e) { return std::vector{P("print NV logo %s", {Num(e, "logo")})}; }},
        {"DLE EOT", [](const json&) { return std::vector{P("real-time status request")}; }},
        {"DLE ENQ", [](const json&) { return std::vector{P("real-time request")}; }},
        {"DLE DC4",
         [](const json& e) {
             if (e.contains("pin"))
                 return std::vector{P("drawer pulse on pin %s, %s ms", {Num(e, "pin"), Num(e, "onMs")})};
             return Flag(e, "cleared") ? std::vector{P("clear buffers")}
                                       : std::vector{P("real-time command %s", {Num(e, "fn")})};
         }},
    };
    return kTable;
}

// The printer's own setting blocks (US ESC US ...), the graphics functions and the commands of other
// printer families name what they did in a field of their own.
std::vector<Phrase> NamedAction(const json& e)
{
    for (const char* field : {"setting", "action", "foreign"})
        if (const std::string name = Str(e, field); !name.empty())
            return {P(name)};
    return {};
}

} // namespace

bool CommandLine::SameAs(const CommandLine& other) const
{
    return code == other.code && printed == other.printed && phrases == other.phrases && note == other.note &&
           kind == other.kind;
}

bool CommandLine::Continues(const CommandLine& other) const
{
    return code.empty() && other.code.empty() && !printed.empty() && !other.printed.empty() && count == 1;
}

void CommandLine::Append(const CommandLine& more)
{
    if (printed.size() < kKeptText)
        printed += more.printed.substr(0, kKeptText - printed.size());
}

std::string TranslatePhrase(const Phrase& phrase)
{
    if (phrase.key.empty())
        return phrase.args.empty() ? std::string() : phrase.args.front();
    const auto fill = [&](const std::string& pattern) -> std::optional<std::string> {
        std::string out;
        std::size_t next = 0;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (pattern.compare(i, 2, "%s") == 0) {
                if (next >= phrase.args.size())
                    return std::nullopt;
                out += phrase.args[next++];
                ++i;
            } else {
                out += pattern[i];
            }
        }
        return next == phrase.args.size() ? std::optional(out) : std::nullopt;
    };
    if (auto translated = fill(TranslateU8(phrase.key)))
        return *translated;
    return fill(phrase.key).value_or(phrase.key);
}

std::string CommandLine::Text() const
{
    std::string text = code;
    if (!printed.empty())
        text = Quoted(printed);
    std::string words;
    for (const Phrase& phrase : phrases)
        words += (words.empty() ? "" : ", ") + TranslatePhrase(phrase);
    if (!words.empty())
        text += (text.empty() ? "" : " ") + words;
    if (count > 1)
        text += " × " + std::to_string(count);
    if (!note.empty())
        text += " — " + (kind == CommandKind::Error ? TranslateU8("error:") + " " : std::string()) + TranslateU8(note);
    return text;
}

CommandLine DescribeEvent(const json& e)
{
    CommandLine line;
    const std::string cmd = Str(e, "cmd");
    if (cmd == "text") {
        line.printed = Str(e, "text").substr(0, kKeptText);
        return line;
    }
    if (cmd == "NUL") {
        line.code = cmd;
        line.count = e.value("count", 1u);
        return line;
    }
    if (cmd == "incomplete" || cmd == "discarded") {
        // The start of a command the printer could not take whole.
        line.code = "…";
        line.phrases = {P("", {Str(e, "hex")})};
        line.note = cmd == "incomplete" ? "the job ends inside this command" : Str(e, "error");
        line.kind = CommandKind::Error;
        return line;
    }
    if (cmd == "paper limit") {
        line.phrases = {P("roll limit reached")};
        line.note = Str(e, "note");
        line.kind = CommandKind::Noted;
        return line;
    }
    if (cmd.starts_with("unknown")) {
        line.code = UnknownCode(cmd, e);
        line.kind = CommandKind::Unknown;
        return line;
    }
    const bool qr = cmd.starts_with("QR ");
    line.code = qr ? "GS ( k" : Mnemonic(cmd);
    const auto& table = WordTable();
    if (const auto it = table.find(cmd); it != table.end())
        line.phrases = it->second(e);
    else
        line.phrases = NamedAction(e);
    // What the printer leaves undone by its own rule (a move past the print area, say).
    if (const std::string ignored = Str(e, "ignored"); !ignored.empty())
        line.phrases.push_back(P(ignored));
    if (Str(e, "setting") == "unknown function")
        line.kind = CommandKind::Unknown;
    if (cmd == "ESC t" && e.contains("known") && !Flag(e, "known")) {
        line.kind = CommandKind::Noted;
        line.note = "a table this printer does not have; printed as table 0";
    }
    if (const std::string note = Str(e, "note"); !note.empty()) {
        line.kind = CommandKind::Noted;
        line.note = note;
    }
    if (const std::string error = Str(e, "error"); !error.empty()) {
        line.kind = CommandKind::Error;
        line.note = error;
    }
    return line;
}

} // namespace quorlin::preview
