// The printer's own setting blocks: US ESC US (1F 1B 1F), a function byte and its parameters.
// Each setting lands in the stored state; the printer answers nothing.
#include "Interpreter.h"

#include "TextCodec.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quorlin::vprinter {

using nlohmann::json;

namespace {

// The tool builds these blocks in 1 KiB buffers; a delimiter that has not come within this
// many bytes means the block is broken, not still arriving.
constexpr std::size_t kMaxBlock = 4096;

// Reads one block. Running past the arrived bytes marks it `shortage` (wait for more); a
// fixed byte that differs marks it `mismatch` at `pos`.
struct Cursor {
    std::span<const std::uint8_t> in;
    std::size_t pos = 4;
    bool shortage = false;
    bool mismatch = false;

    bool Ok() const { return !shortage && !mismatch; }
    int Byte()
    {
        if (!Ok())
            return -1;
        if (pos >= in.size()) {
            shortage = true;
            return -1;
        }
        return in[pos++];
    }
    void Fixed(std::initializer_list<std::uint8_t> bytes)
    {
        for (auto b : bytes) {
            if (!Ok())
                return;
            if (pos >= in.size()) {
                shortage = true;
                return;
            }
            if (in[pos] != b) {
                mismatch = true;
                return;
            }
            ++pos;
        }
    }
    std::string Address()
    {
        int a[4];
        for (int& v : a)
            v = Byte();
        if (!Ok())
            return {};
        char text[20];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
        return text;
    }
    // Bytes up to (not including) `delimiter`, which is consumed.
    std::string Until(std::span<const std::uint8_t> delimiter)
    {
        if (!Ok())
            return {};
        const auto rest = in.subspan(pos);
        const auto it = std::search(rest.begin(), rest.end(), delimiter.begin(), delimiter.end());
        if (it == rest.end()) {
            if (rest.size() > kMaxBlock)
                mismatch = true;
            else
                shortage = true;
            return {};
        }
        std::string text(rest.begin(), it);
        pos += text.size() + delimiter.size();
        return text;
    }
    std::string UntilNul()
    {
        static constexpr std::uint8_t kNul[] = {0};
        return Until(kNul);
    }
};

int Bcd(int v)
{
    return (v >> 4) * 10 + (v & 0x0F);
}

std::string Printable(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02x>", c);
            out += hex;
        }
    }
    return out;
}

constexpr const char* kLanguages[] = {"Chinese Simplified", "Chinese Traditional", "Korean", "Japanese", "English"};
constexpr const char* kEncryption[] = {"NULL",
                                       "WEP64",
                                       "WEP128",
                                       "WPA_AES_PSK",
                                       "WPA_TKIP_PSK",
                                       "WPA_TKIP_AES_PSK",
                                       "WPA2_AES_PSK",
                                       "WPA2_TKIP",
                                       "WPA2_TKIP_AES_PSK",
                                       "WPA_WPA2_MixedMode"};

} // namespace

Interpreter::Step Interpreter::ParseVendor(Bytes in, bool atEnd)
{
    if (in.size() < 4)
        return std::nullopt;
    auto& p = m_printer;
    auto& st = p.Stored();
    const int fn = in[3];
    Cursor c{in};
    json fields;         // what the event shows
    std::string setting; // what the block sets
    // Applies the change only once the whole block has been read.
    std::function<void()> apply;

    switch (fn) {
    case 0x00: {
        const int kind = c.Byte();
        if (kind == 0x0A) {
            const int f = c.Byte();
            const int v = c.Byte();
            static constexpr const char* kKeys[] = {"removeTopBlank", "blankLineCompression", "lineSpaceCompression",
                                                    "barcodeHeightCompression"};
            if (c.Ok() && (f < 0 || f > 3))
                c.mismatch = true;
            setting = "paper saving";
            if (c.Ok()) {
                const json value = f == 0 ? json(v == 1) : json(v);
                fields = {{"function", kKeys[f]}, {"value", value}};
                apply = [&, f, value] { st["paperSaving"][kKeys[f]] = value; };
            }
        } else if (kind == 0x00) {
            c.Fixed({0x01});
            const int sub = c.Byte();
            if (sub == 0xAA) {
                static constexpr std::uint8_t kQuote[] = {0x22};
                c.Fixed({0x22});
                const std::string command = c.Until(kQuote);
                setting = "WiFi module command";
                fields = {{"command", Printable(command)}};
                apply = [&, command] {
                    auto& list = st["wifi"]["moduleCommands"];
                    list.push_back(Printable(command));
                    if (list.size() > 20)
                        list.erase(list.begin());
                };
            } else if (sub == 0xF0) {
                return FirmwareStep(in, c.pos);
            } else if (c.Ok()) {
                c.mismatch = true;
            }
        } else if (c.Ok()) {
            c.mismatch = true;
        }
        break;
    }
    case 0x11: {
        const int v = c.Byte();
        setting = "factory reset";
        fields = {{"parameter", v}};
        apply = [&] { p.FactoryReset(); };
        break;
    }
    case 0x13: {
        c.Fixed({0x14});
        const int d = c.Byte();
        setting = "print density";
        fields = {{"density", d}};
        apply = [&, d] { st["printDensity"] = d; };
        if (c.Ok() && (d < 1 || d > 8))
            c.mismatch = true;
        break;
    }
    case 0x22: {
        const std::string ip = c.Address();
        setting = "IP address";
        fields = {{"ip", ip}};
        apply = [&, ip] { st["network"]["ip"] = ip; };
        break;
    }
    case 0x33: {
        const std::string id = c.Address();
        setting = "ID";
        fields = {{"id", id}};
        apply = [&, id] { st["network"]["id"] = id; };
        break;
    }
    case 0x42: {
        c.Fixed({0x65, 0x65, 0x70});
        const int v = c.Byte();
        c.Fixed({0x0A});
        setting = "buzzer";
        if (c.Ok() && v != 0x08 && v != 0x06)
            c.mismatch = true;
        fields = {{"buzzer", v == 0x08}};
        apply = [&, v] { st["buzzer"] = v == 0x08; };
        break;
    }
    case 0x46: {
        c.Fixed({0x4F, 0x4E, 0x54});
        const int k = c.Byte();
        setting = "printer language";
        if (c.Ok() && (k < 0 || k > 3))
            c.mismatch = true;
        if (c.Ok()) {
            fields = {{"language", kLanguages[k]}};
            apply = [&, k] {
                st["language"] = k;
                st["languageName"] = kLanguages[k];
            };
        }
        break;
    }
    case 0x60: {
        c.Fixed({0x04, 0x05, 0x06});
        const int v = c.Byte();
        c.Fixed({0x0A});
        setting = "impact density";
        const char* name = v == 0x33 ? "LIGHT" : v == 0x55 ? "NORMAL" : v == 0x77 ? "DARK" : nullptr;
        if (c.Ok() && !name)
            c.mismatch = true;
        if (c.Ok()) {
            fields = {{"density", name}};
            apply = [&, name] { st["impactDensity"] = name; };
        }
        break;
    }
    case 0x62: {
        c.Fixed({0x74, 0x73, 0x0D, 0x0A});
        static constexpr std::uint8_t kEnd[] = {0x0D, 0x0A, 0x0D, 0x0A};
        const std::string body = c.Until(kEnd);
        setting = "Bluetooth";
        if (c.Ok()) {
            // Body: [AT+NAME name] [CR LF AT+PIN digits] [user command], in that order.
            std::string rest = body;
            std::optional<std::string> name, pin;
            if (rest.rfind("AT+NAME", 0) == 0) {
                const auto end = rest.find("\r\n");
                name = rest.substr(7, end == std::string::npos ? std::string::npos : end - 7);
                rest = end == std::string::npos ? "" : rest.substr(end);
            }
            if (rest.rfind("\r\nAT+PIN", 0) == 0) {
                std::size_t end = 8;
                while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9')
                    ++end;
                pin = rest.substr(8, end - 8);
                rest = rest.substr(end);
            }
            fields = {{"name", name ? json(*name) : json()},
                      {"pin", pin ? json(*pin) : json()},
                      {"userCommand", Printable(rest)}};
            apply = [&, name, pin, rest] {
                if (name)
                    st["bluetooth"]["name"] = *name;
                if (pin)
                    st["bluetooth"]["pin"] = *pin;
                st["bluetooth"]["userCommand"] = Printable(rest);
            };
        }
        break;
    }
    case 0x67:
        setting = "self-test page";
        apply = [&] { PrintSelfTest(); };
        break;
    case 0x80: {
        c.Fixed({0x04, 0x05, 0x06});
        const int v = c.Byte();
        setting = "black mark mode";
        if (c.Ok() && v != 0x44 && v != 0x66)
            c.mismatch = true;
        fields = {{"enabled", v == 0x44}};
        apply = [&, v] { st["blackMark"]["enabled"] = v == 0x44; };
        break;
    }
    case 0x81:
    case 0x82: {
        c.Fixed({0x04, 0x05, 0x06});
        const int lo = c.Byte();
        const int hi = c.Byte();
        const char* key = fn == 0x81 ? "maxLengthDots" : "maxMarkWidthDots";
        setting = fn == 0x81 ? "black mark maximum length" : "black mark maximum width";
        const int value = lo | (hi << 8);
        fields = {{key, value}};
        apply = [&, key, value] { st["blackMark"][key] = value; };
        break;
    }
    case 0x83: {
        c.Fixed({0x04, 0x05, 0x06});
        const int which = c.Byte();
        const int s = c.Byte();
        setting = "black mark sensitivity";
        if (c.Ok() && which != 0x30 && which != 0x31)
            c.mismatch = true;
        const char* key = which == 0x31 ? "sensitivityHigh" : "sensitivity";
        fields = {{key, s}};
        apply = [&, key, s] { st["blackMark"][key] = s; };
        break;
    }
    case 0x84:
        return ParseQueue(in);
    case 0x91: {
        c.Fixed({0x00, 0x49});
        const int kind = c.Byte();
        if (kind == 0x50) {
            const std::string ip = c.Address();
            setting = "IP address";
            fields = {{"ip", ip}};
            apply = [&, ip] { st["network"]["ip"] = ip; };
        } else if (kind == 0x44) {
            c.Fixed({0x00, 0x77});
            const std::string id = c.Address();
            setting = "ID";
            fields = {{"id", id}};
            apply = [&, id] { st["network"]["id"] = id; };
        } else if (kind == 0xFA) {
            const int flag = c.Byte();
            c.Fixed({0x5A});
            const std::string ip = c.Address(), mask = c.Address(), gateway = c.Address();
            setting = "DHCP";
            fields = {{"dhcp", flag == 1}, {"ip", ip}, {"mask", mask}, {"gateway", gateway}};
            apply = [&, flag, ip, mask, gateway] {
                st["network"]["dhcp"] = flag == 1;
                st["network"]["ip"] = ip;
                st["network"]["mask"] = mask;
                st["network"]["gateway"] = gateway;
            };
        } else if (c.Ok()) {
            c.mismatch = true;
        }
        break;
    }
    case 0xA0: {
        const int m = c.Byte();
        const int t1h = c.Byte(), t1l = c.Byte(), t2h = c.Byte(), t2l = c.Byte();
        setting = "sound and light alarm";
        const json value = {{"mode", m}, {"takePaperTimeout", t1h * 256 + t1l}, {"alarmTimeout", t2h * 256 + t2l}};
        fields = value;
        apply = [&, value] { st["alarm"] = value; };
        break;
    }
    case 0xB0:
    case 0xB1: {
        const std::string address = c.Address();
        const char* key = fn == 0xB0 ? "mask" : "gateway";
        setting = fn == 0xB0 ? "subnet mask" : "gateway";
        fields = {{key, address}};
        apply = [&, key, address] { st["network"][key] = address; };
        break;
    }
    case 0xB2:
    case 0xB3:
    case 0xB4: {
        std::string ip, mask, gateway;
        if (fn != 0xB3) {
            ip = c.Address();
            mask = c.Address();
            gateway = c.Address();
            fields = {{"ip", ip}, {"mask", mask}, {"gateway", gateway}};
        }
        int e = -1;
        std::string ssid, password;
        if (fn != 0xB2) {
            e = c.Byte();
            ssid = c.UntilNul();
            password = c.UntilNul();
            if (c.Ok()) {
                fields["encryption"] = e >= 0 && e < 10 ? kEncryption[e] : "unknown";
                fields["ssid"] = Printable(ssid);
                fields["passwordLength"] = password.size();
            }
        }
        setting = fn == 0xB2 ? "network addresses" : fn == 0xB3 ? "WiFi" : "network and WiFi";
        apply = [&, fn, ip, mask, gateway, e, ssid, password] {
            if (fn != 0xB3) {
                st["network"]["ip"] = ip;
                st["network"]["mask"] = mask;
                st["network"]["gateway"] = gateway;
            }
            if (fn != 0xB2) {
                st["wifi"]["encryption"] = e;
                st["wifi"]["ssid"] = Printable(ssid);
                st["wifi"]["password"] = Printable(password);
            }
        };
        break;
    }
    case 0xB8: {
        c.Fixed({0x13, 0x14});
        const int m = c.Byte();
        setting = "USB mode";
        if (c.Ok() && m != 0 && m != 1)
            c.mismatch = true;
        const char* mode = m == 1 ? "Virtual COM" : "USB Printing";
        fields = {{"usbMode", mode}};
        apply = [&, mode] { st["usbMode"] = mode; };
        break;
    }
    case 0xBE: {
        const int b = c.Byte();
        c.Fixed({0x0A});
        setting = "serial speed";
        static constexpr int kSpeeds[] = {9600, 19200, 38400, 115200};
        if (c.Ok() && (b < 0 || b > 3))
            c.mismatch = true;
        if (c.Ok()) {
            fields = {{"serialSpeed", kSpeeds[b]}};
            apply = [&, b] { st["serialSpeed"] = kSpeeds[b]; };
        }
        break;
    }
    case 0xBF: {
        const int b = c.Byte();
        // BF 0A alone is the language command "English"; the DIP byte 0A comes with a 00 after it.
        if (c.Ok() && b == 0x0A) {
            if (c.pos >= in.size() && !atEnd)
                return std::nullopt;
            if (c.pos >= in.size() || in[c.pos] != 0x00) {
                setting = "printer language";
                fields = {{"language", kLanguages[4]}};
                apply = [&] {
                    st["language"] = 4;
                    st["languageName"] = kLanguages[4];
                };
                break;
            }
        }
        setting = "DIP switches";
        fields = {{"dipSwitch", b}};
        apply = [&, b] { st["dipSwitch"] = b; };
        break;
    }
    case 0xE0: {
        c.Fixed({0x13, 0x14});
        const int v = c.Byte();
        c.Fixed({0x04, 0x02, 0x03});
        setting = "cutter alarm";
        fields = {{"cutterAlarm", v == 1}};
        apply = [&, v] { st["cutterAlarm"] = v == 1; };
        break;
    }
    case 0xE1: {
        c.Fixed({0x13, 0x14});
        const int w = c.Byte();
        static constexpr int kWidths[] = {72, 76, 80, 48, 52, 56, 64, 68};
        setting = "print width";
        if (c.Ok() && (w < 0 || w > 7))
            c.mismatch = true;
        if (c.Ok()) {
            fields = {{"printWidthMm", kWidths[w]}};
            apply = [&, w] { st["printWidthMm"] = kWidths[w]; };
        }
        break;
    }
    case 0xF4: {
        c.Fixed({0x11, 0x22, 0x33});
        const int v = c.Byte();
        setting = "reprint";
        if (c.Ok() && v != 0x55 && v != 0x33)
            c.mismatch = true;
        fields = {{"reprint", v == 0x55}};
        apply = [&, v] { st["reprint"] = v == 0x55; };
        break;
    }
    case 0xFB:
    case 0xFC: {
        c.Fixed({0x01, 0x02});
        const int v = c.Byte();
        if (fn == 0xFB) {
            setting = "USB serial number";
            fields = {{"usbId", v == 1 ? "fixed" : "random"}};
            apply = [&, v] { st["usbId"] = v == 1 ? "fixed" : "random"; };
        } else {
            setting = "lid-close cut";
            if (c.Ok() && (v < 0 || v > 2))
                c.mismatch = true;
            fields = {{"lidCloseCut", v}};
            apply = [&, v] { st["lidCloseCut"] = v; };
        }
        break;
    }
    case 0xFF: {
        const int n = c.Byte();
        c.Fixed({0x0A});
        setting = "default code table";
        fields = {{"defaultCodeTable", n}};
        apply = [&, n] {
            st["defaultCodeTable"] = n;
            p.Mode().codeTable = n;
        };
        break;
    }
    default:
        setting = "unknown function";
        break;
    }

    if (c.shortage)
        return std::nullopt;
    char name[24];
    std::snprintf(name, sizeof name, "US ESC US %02X", fn);
    if (c.mismatch) {
        // Resume at the byte that broke the layout, so the rest of the stream is read as usual.
        Emit(name, in.first(c.pos), {{"setting", setting}, {"error", "malformed block"}});
        return c.pos;
    }
    fields["setting"] = setting;
    Emit(name, in.first(c.pos), fields);
    if (apply) {
        apply();
        p.StateChanged();
    }
    return c.pos;
}

Interpreter::Step Interpreter::ParseQueue(Bytes in)
{
    auto& st = m_printer.Stored();
    Cursor c{in};
    const int sub = c.Byte();
    json fields;
    std::function<void()> apply;
    if (sub == 0x01) {
        const int on = c.Byte();
        const int sl = c.Byte(), sh = c.Byte();
        c.Fixed({0x01});
        const int yy = c.Byte(), mm = c.Byte(), dd = c.Byte();
        c.Fixed({0x00});
        char date[40];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2000 + Bcd(yy & 0xFF), Bcd(mm & 0xFF), Bcd(dd & 0xFF));
        const int first = (sl | (sh << 8)) + 1;
        fields = {{"setting", "queue tickets"}, {"enabled", on == 1}, {"firstNumber", first}, {"date", date}};
        apply = [&, on, first, d = std::string(date)] {
            st["queue"]["enabled"] = on == 1;
            st["queue"]["firstNumber"] = first;
            st["queue"]["nextNumber"] = first;
            st["queue"]["date"] = d;
        };
    } else if (sub == 0x05) {
        const int copies = c.Byte();
        fields = {{"setting", "queue ticket copies"}, {"copies", copies}};
        apply = [&, copies] { st["queue"]["copies"] = copies; };
    } else if (sub == 0x02) {
        static constexpr std::uint8_t kEnd[] = {'@', 'e', 'n', 'd'};
        const std::string body = c.Until(kEnd);
        fields = {{"setting", "queue ticket template"}, {"template", Printable(body)}};
        apply = [&, body] {
            st["queue"]["template"] =
                HexBytes(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()), body.size());
        };
    } else if (c.Ok()) {
        c.mismatch = true;
    }
    if (c.shortage)
        return std::nullopt;
    if (c.mismatch) {
        Emit("US ESC US 84", in.first(c.pos), {{"setting", "queue tickets"}, {"error", "malformed block"}});
        return c.pos;
    }
    Emit("US ESC US 84", in.first(c.pos), fields);
    apply();
    m_printer.StateChanged();
    return c.pos;
}

Interpreter::Step Interpreter::ParseImpact(Bytes in)
{
    // STX-framed settings of the impact printers: 02 03 80 (print the H line), 02 04 80 d (Delta).
    if (in.size() < 3)
        return std::nullopt;
    if (in[1] == 0x03 && in[2] == 0x80) {
        Emit("STX H line", in.first(3));
        std::string line(static_cast<std::size_t>(m_printer.PrintableWidth() / 12), 'H');
        PrintText(line);
        return 3;
    }
    if (in[1] == 0x04 && in[2] == 0x80) {
        if (in.size() < 4)
            return std::nullopt;
        Emit("STX Delta", in.first(4), {{"setting", "impact Delta value"}, {"delta", in[3]}});
        m_printer.Stored()["impact"]["delta"] = in[3];
        m_printer.StateChanged();
        return 4;
    }
    Emit("unknown", in.first(1));
    return 1;
}

void Interpreter::PrintSelfTest()
{
    auto& p = m_printer;
    const Modes saved = p.Mode();
    p.Initialize();
    const auto& st = p.Stored();
    p.Mode().align = 1;
    p.Mode().bold = true;
    PrintText("SELF-TEST");
    p.Mode().bold = false;
    p.Mode().align = 0;
    auto line = [&](const std::string& key, const json& value) {
        PrintText(key + ": " + (value.is_string() ? value.get<std::string>() : value.dump()));
    };
    const auto& profile = p.Profile();
    line("Model", profile.maker + " " + profile.model);
    line("Firmware", profile.firmware);
    std::string tables;
    for (const int t : profile.codeTables)
        tables += (tables.empty() ? "" : " ") + std::to_string(t);
    line("Code tables", tables);
    line("Paper", std::to_string(p.PaperDots()) + " dots");
    line("Print width", std::to_string(st.value("printWidthMm", 0)) + " mm");
    line("Density", st["printDensity"]);
    line("Code table", st["defaultCodeTable"]);
    line("Language", st["languageName"]);
    line("DIP", st["dipSwitch"]);
    line("Serial", st["serialSpeed"]);
    line("IP", st["network"]["ip"]);
    line("Mask", st["network"]["mask"]);
    line("Gateway", st["network"]["gateway"]);
    line("DHCP", st["network"]["dhcp"]);
    line("Bluetooth", st["bluetooth"]["name"]);
    line("NV logos", static_cast<int>(p.Logos().size()));
    line("NV graphics", static_cast<int>(p.Graphics().size()));
    p.Recorded()["selfTests"] = p.Recorded()["selfTests"].get<int>() + 1;
    p.Cut("partial cut", 60);
    p.Mode() = saved;
}

} // namespace quorlin::vprinter
