// What a point-of-sale program asks the printer and the real-time commands: GS I (printer ID),
// GS ( H (process ID answer), GS a (automatic status back), DLE EOT, DLE ENQ and DLE DC4. The
// answers go back on the channel the question came on.
#include "Interpreter.h"

#include <algorithm>
#include <array>

namespace quorlin::vprinter {

using nlohmann::json;

namespace {

// The bits of the four status bytes that each condition of GS a n watches: bit 0 the drawer,
// bit 1 online (offline, cover, feed button), bit 2 the errors, bit 3 the roll paper sensors.
constexpr std::array<std::array<std::uint8_t, 4>, 4> kWatched{{
    {0x04, 0x00, 0x00, 0x00},
    {0x68, 0x00, 0x00, 0x00},
    {0x00, 0x68, 0x00, 0x00},
    {0x00, 0x00, 0x0F, 0x00},
}};

// The double-byte font each printer language reports to GS I 69.
const char* LanguageFont(int language)
{
    static constexpr const char* kFonts[] = {"CHINA GB18030", "TAIWAN BIG-5", "KOREA C-5601C", "KANJI JAPANESE"};
    return language >= 0 && language < 4 ? kFonts[language] : "";
}

std::vector<std::uint8_t> Information(const std::string& text)
{
    std::vector<std::uint8_t> reply;
    reply.reserve(text.size() + 2);
    reply.push_back('_');
    reply.insert(reply.end(), text.begin(), text.end());
    reply.push_back(0);
    return reply;
}

} // namespace

void Interpreter::AnswerPrinterId(Bytes raw, int n)
{
    const auto& profile = m_printer.Profile();
    const bool doubleByte = m_printer.Language() != 4;
    std::vector<std::uint8_t> reply;
    switch (n) {
    case 1:
    case 49:
        reply = {static_cast<std::uint8_t>(profile.modelId)};
        break;
    case 2:
    case 50:
        reply = {static_cast<std::uint8_t>((profile.typeId & ~1) | (doubleByte ? 1 : 0))};
        break;
    case 3:
    case 51:
        reply = {static_cast<std::uint8_t>(profile.versionId)};
        break;
    case 65:
        reply = Information(profile.firmware);
        break;
    case 66:
        reply = Information(profile.maker);
        break;
    case 67:
        reply = Information(profile.model);
        break;
    case 68:
        reply = Information(profile.serial);
        break;
    case 69:
        reply = Information(LanguageFont(m_printer.Language()));
        break;
    default:
        Emit("GS I", raw, {{"n", n}, {"error", "unknown printer ID; no answer"}});
        return;
    }
    Emit("GS I", raw, {{"n", n}, {"reply", HexBytes(reply)}});
    Reply(std::move(reply));
}

Interpreter::Step Interpreter::ProcessIdCommand(Bytes in)
{
    if (in.size() < 5)
        return std::nullopt;
    const std::size_t len = 5 + static_cast<std::size_t>(in[3] | (in[4] << 8));
    if (in.size() < len)
        return std::nullopt;
    const Bytes raw = in.first(len);
    const auto printable = [](std::uint8_t b) { return b >= 32 && b <= 126; };
    if (len == 11 && in[5] == 48 && in[6] == 48 && std::all_of(in.begin() + 7, in.begin() + 11, printable)) {
        // Everything before has been printed by now: the answer goes out at once.
        std::vector<std::uint8_t> reply{0x37, 0x22, in[7], in[8], in[9], in[10], 0x00};
        Emit("GS ( H", raw, {{"processId", std::string(in.begin() + 7, in.begin() + 11)}, {"reply", HexBytes(reply)}});
        Reply(std::move(reply));
        return len;
    }
    if (len == 8 && in[5] == 49 && in[6] == 48) {
        Emit("GS ( H", raw, {{"offlineResponse", in[7] != 0}});
        return len;
    }
    Emit("GS ( H", raw, {{"error", "unknown function"}});
    return len;
}

std::vector<std::uint8_t> Interpreter::WatchedStatus() const
{
    std::vector<std::uint8_t> status = m_printer.ConditionBytes();
    std::array<std::uint8_t, 4> mask{};
    for (std::size_t bit = 0; bit < kWatched.size(); ++bit)
        if (m_autoStatus & (1 << bit))
            for (std::size_t i = 0; i < mask.size(); ++i)
                mask[i] |= kWatched[bit][i];
    for (std::size_t i = 0; i < status.size(); ++i)
        status[i] &= mask[i];
    return status;
}

void Interpreter::SetAutoStatus(Bytes raw, int n)
{
    m_autoStatus = n & 0x0F;
    if (m_autoStatus == 0) {
        Emit("GS a", raw, {{"autoStatus", false}});
        return;
    }
    // Enabling sends the status once; later only changes of what is watched send it again.
    auto status = m_printer.ConditionBytes();
    m_autoStatusSent = WatchedStatus();
    Emit("GS a", raw, {{"autoStatus", true}, {"watch", m_autoStatus}, {"reply", HexBytes(status)}});
    Reply(std::move(status));
}

void Interpreter::CheckAutoStatus()
{
    if (m_autoStatus == 0)
        return;
    auto watched = WatchedStatus();
    if (watched == m_autoStatusSent)
        return;
    m_autoStatusSent = std::move(watched);
    auto status = m_printer.ConditionBytes();
    m_printer.Event({{"ch", m_channel}, {"cmd", "GS a"}, {"sent", true}, {"reply", HexBytes(status)}});
    Reply(std::move(status));
}

Interpreter::Step Interpreter::ParseDle(Bytes in)
{
    if (in.size() < 3)
        return std::nullopt;
    auto& p = m_printer;
    const int c = in[1];
    const int n = in[2];
    if (c == 0x04) {
        if (n == 7 || n == 8) {
            if (in.size() < 4)
                return std::nullopt;
            Emit("DLE EOT", in.first(4), {{"n", n}, {"note", "recorded"}});
            return 4;
        }
        if (n < 1 || n > 4) {
            Emit("DLE EOT", in.first(3), {{"n", n}, {"error", "unknown status; no answer"}});
            return 3;
        }
        const std::uint8_t reply = p.RealTimeStatus(n);
        Emit("DLE EOT", in.first(3), {{"n", n}, {"reply", HexBytes(Bytes(&reply, 1))}});
        Reply({reply});
        return 3;
    }
    if (c == 0x05) {
        // 1: go on after a recoverable error; 2: the same after dropping what waits to print.
        if (n != 1 && n != 2) {
            Emit("DLE ENQ", in.first(3), {{"n", n}, {"error", "unknown request"}});
            return 3;
        }
        const bool was = p.Status().recoverableError || p.Status().cutterError;
        p.Status().recoverableError = false;
        p.Status().cutterError = false;
        if (n == 2)
            p.DiscardLine();
        Emit("DLE ENQ", in.first(3), {{"n", n}, {"recovered", was}, {"cleared", n == 2}});
        p.StateChanged();
        return 3;
    }
    if (c == 0x14)
        return RealTimeCommand(in);
    Emit("unknown DLE", in.first(2));
    return 2;
}

Interpreter::Step Interpreter::RealTimeCommand(Bytes in)
{
    auto& p = m_printer;
    const int fn = in[2];
    const std::size_t len = fn == 8 ? 10 : (fn == 1 || fn == 2) ? 5 : fn == 7 ? 4 : 3;
    if (in.size() < len)
        return std::nullopt;
    const Bytes raw = in.first(len);
    static constexpr std::uint8_t kClear[] = {1, 3, 20, 1, 6, 2, 8};
    if (fn == 1) {
        json pulse = {{"pin", in[3] == 1 || in[3] == 49 ? 5 : 2}, {"onMs", in[4] * 100}, {"offMs", in[4] * 100}};
        if (in[4] < 1 || in[4] > 8) {
            Emit("DLE DC4", raw, {{"fn", fn}, {"error", "pulse time out of range"}});
            return len;
        }
        Emit("DLE DC4", raw, pulse);
        p.Recorded()["drawerPulses"].push_back(pulse);
        p.Status().drawerOpen = true;
        p.StateChanged();
    } else if (fn == 7 && in[3] == 1) {
        auto status = p.ConditionBytes();
        Emit("DLE DC4", raw, {{"fn", fn}, {"reply", HexBytes(status)}});
        Reply(std::move(status));
    } else if (fn == 8 && std::equal(std::begin(kClear), std::end(kClear), in.begin() + 3)) {
        p.DiscardLine();
        std::vector<std::uint8_t> reply{0x37, 0x25, 0x00};
        Emit("DLE DC4", raw, {{"fn", fn}, {"cleared", true}, {"reply", HexBytes(reply)}});
        Reply(std::move(reply));
    } else {
        Emit("DLE DC4", raw, {{"fn", fn}, {"note", "recorded"}});
    }
    return len;
}

} // namespace quorlin::vprinter
