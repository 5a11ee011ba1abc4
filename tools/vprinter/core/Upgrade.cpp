// Firmware upgrades as the printer takes them: 1F 1B 1F 00 00 01 F0, a step byte and its
// parameters, then the firmware data, which bypasses the command parser and is never printed.
// Procedure A (files starting with "Tez" or "KDMO") echoes the file type and the length,
// answers the model query and, after the data, reports the payload's sum; procedure B (any
// other file) answers "Yes" to every step and, after the data, "Yes" when the payload's byte sum
// is the announced one. The faults of UpgradeBehaviour bend the answers.
#include "Interpreter.h"

#include "firmware/FirmwareWire.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace quorlin::vprinter {

using nlohmann::json;
namespace fw = quorlin::firmware;

namespace {

const std::vector<std::uint8_t> kYes(fw::kYes.begin(), fw::kYes.end());
const std::vector<std::uint8_t> kNo = {'N', 'o', '!'};
const std::vector<std::uint8_t> kIdentityRefused = {'N', 'O', 'I', 'D'};
// A model that no firmware file lists.
constexpr const char* kForeignModel = "*QX99:V0";
// The check reply on TCP and USB: the payload's sum at offset 4 of 16 bytes.
constexpr const char* kCheckHead = "SUM ";
constexpr const char* kCheckTail = " UPDATED";

struct StepName {
    const char* name;
    UpgradeStep step;
};
constexpr StepName kStepNames[] = {
    {"none", UpgradeStep::None},     {"type", UpgradeStep::Type},   {"identity", UpgradeStep::Identity},
    {"length", UpgradeStep::Length}, {"model", UpgradeStep::Model}, {"start", UpgradeStep::Start},
    {"check", UpgradeStep::Check},
};

const char* NameOf(UpgradeStep step)
{
    for (const auto& n : kStepNames)
        if (n.step == step)
            return n.name;
    return "?";
}

std::uint32_t Le32(std::span<const std::uint8_t> p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::vector<std::uint8_t> Le32Bytes(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

std::vector<std::uint8_t> MaskedModelReply(const std::string& entries)
{
    const std::string text = fw::kModelReplyOpen + entries + fw::kModelReplyClose;
    std::vector<std::uint8_t> out;
    for (const char c : text)
        out.push_back(static_cast<std::uint8_t>(c) ^ fw::kTextMask);
    return out;
}

} // namespace

std::optional<std::vector<std::uint8_t>> Interpreter::UpgradeAnswer(UpgradeStep step, std::vector<std::uint8_t> good,
                                                                    std::vector<std::uint8_t> wrong, json& fields)
{
    const auto& behaviour = m_printer.Upgrade();
    if (behaviour.silent == step) {
        fields["fault"] = "reply withheld";
        return std::nullopt;
    }
    if (behaviour.wrong == step) {
        fields["fault"] = "wrong reply";
        good = std::move(wrong);
    }
    fields["reply"] = HexBytes(good);
    return good;
}

Interpreter::Step Interpreter::FirmwareStep(Bytes in, std::size_t at)
{
    if (in.size() <= at)
        return std::nullopt;
    const int step = in[at];
    auto& upgrade = m_firmware;
    const auto& behaviour = m_printer.Upgrade();
    auto need = [&](std::size_t n) { return in.size() >= at + 1 + n; };
    auto params = [&](std::size_t n) { return in.subspan(at + 1, n); };
    std::size_t length = 0;
    UpgradeStep name = UpgradeStep::None;
    std::vector<std::uint8_t> good, wrong;
    json fields = {{"setting", "firmware upgrade"}, {"step", step}};
    const bool a = upgrade.procedure == 'A';
    if (step == fw::kStepFileType) {
        if (!need(4))
            return std::nullopt;
        length = 4;
        const auto type = params(4);
        const bool shortOrTagged =
            std::equal(type.begin(), type.begin() + 3, "Tez") || std::equal(type.begin(), type.end(), "KDMO");
        upgrade = Firmware{};
        upgrade.procedure = shortOrTagged ? 'A' : 'B';
        fields["procedure"] = std::string(1, upgrade.procedure);
        name = UpgradeStep::Type;
        if (shortOrTagged) {
            good.assign(type.begin(), type.end());
            // An identity fault needs the identity step, so the printer asks for it then.
            if (behaviour.askIdentity || behaviour.wrong == UpgradeStep::Identity ||
                behaviour.silent == UpgradeStep::Identity)
                good[3] = fw::kIdentityWanted;
            wrong = good;
            wrong[1] ^= 0x20;
        } else {
            good = kYes;
            wrong = kNo;
        }
    } else if (upgrade.procedure == 0) {
        fields["error"] = "no handshake before this step";
    } else if (a && step == fw::kStepIdentity) {
        if (!need(fw::kIdentityBlockSize))
            return std::nullopt;
        length = fw::kIdentityBlockSize;
        name = UpgradeStep::Identity;
        good.assign(fw::kIdentityAnswer.begin(), fw::kIdentityAnswer.end());
        wrong = kIdentityRefused;
    } else if (step == fw::kStepLength) { // procedure B: kStepHeader
        length = a ? 4 : 104;
        if (!need(length))
            return std::nullopt;
        if (a) {
            const auto p = params(4);
            upgrade.payload = Le32(p);
            fields["payload"] = upgrade.payload;
            name = UpgradeStep::Length;
            good.assign(p.begin(), p.end());
            wrong = good;
            for (auto& b : wrong)
                b ^= 0x80;
        } else {
            name = UpgradeStep::Identity;
            good = kYes;
            wrong = kNo;
        }
    } else if (step == fw::kStepDataHeader) { // procedure B: kStepLengthAndCheck
        length = a ? 0 : 8;
        if (!need(length))
            return std::nullopt;
        if (a) {
            upgrade.remaining = upgrade.payload + 4; // the payload and its 4-byte trailer follow
        } else {
            const auto p = params(8);
            upgrade.payload = Le32(p);
            upgrade.expectedSum = Le32(p.subspan(4));
            fields["payload"] = upgrade.payload;
            name = UpgradeStep::Length;
            good = kYes;
            wrong = kNo;
        }
    } else if (step == fw::kStepModelQuery) { // procedure B: kStepStart
        if (a) {
            name = UpgradeStep::Model;
            good = MaskedModelReply(behaviour.modelReply);
            wrong = MaskedModelReply(kForeignModel);
        } else {
            upgrade.remaining = upgrade.payload;
            name = UpgradeStep::Start;
            good = kYes;
            wrong = kNo;
        }
    } else {
        fields["error"] = "unknown step";
    }
    upgrade.received = 0;
    const std::size_t used = at + 1 + length;
    std::optional<std::vector<std::uint8_t>> reply;
    if (name != UpgradeStep::None)
        reply = UpgradeAnswer(name, std::move(good), std::move(wrong), fields);
    Emit("US ESC US 00 F0", in.first(used), fields);
    if (reply)
        Reply(std::move(*reply));
    if (name == UpgradeStep::Start && upgrade.remaining == 0)
        FinishFirmware();
    return used;
}

Interpreter::Step Interpreter::FirmwareData(Bytes in)
{
    auto& upgrade = m_firmware;
    auto& behaviour = m_printer.Upgrade();
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), upgrade.remaining));
    // A drop set while the data was already flowing takes effect at once.
    const auto dropAt = static_cast<std::uint64_t>(std::max<long long>(behaviour.dropAfter, 0));
    const bool hangUp = behaviour.dropAfter >= 0 && upgrade.received + n >= dropAt;
    if (hangUp)
        n = static_cast<std::size_t>(dropAt > upgrade.received ? dropAt - upgrade.received : 0);
    // Procedure A: the last four bytes are the trailer, not payload; its word sum takes whole words.
    const std::uint64_t words = upgrade.payload / 4 * 4;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t pos = upgrade.received + i;
        if (upgrade.procedure == 'B' || pos < upgrade.payload) {
            upgrade.sum += in[i];
            if (pos < words)
                upgrade.wordSum += static_cast<std::uint32_t>(in[i]) << (8 * (pos & 3));
        } else {
            upgrade.trailer[pos - upgrade.payload] = in[i];
        }
    }
    upgrade.remaining -= n;
    upgrade.received += n;
    if (hangUp) {
        behaviour.dropAfter = -1;
        Emit("firmware data", {},
             {{"setting", "firmware upgrade"}, {"received", upgrade.received}, {"fault", "line hung up"}});
        upgrade = Firmware{};
        m_hungUp = true;
        if (m_hangUp)
            m_hangUp();
        return in.size();
    }
    if (upgrade.remaining == 0)
        FinishFirmware();
    return n;
}

void Interpreter::FinishFirmware()
{
    auto& upgrade = m_firmware;
    json fields = {{"setting", "firmware upgrade"}, {"received", upgrade.received}};
    std::vector<std::uint8_t> good, wrong;
    bool accepted = false;
    if (upgrade.procedure == 'A') {
        // The trailer is the payload's byte sum or, in some short-header files, its word sum.
        const std::uint32_t trailer = Le32(upgrade.trailer);
        const std::uint32_t sum = upgrade.wordSum == trailer ? upgrade.wordSum : upgrade.sum;
        accepted = sum == trailer;
        good = CheckReply(sum);
        wrong = CheckReply(~trailer);
    } else {
        accepted = upgrade.sum == upgrade.expectedSum;
        good = accepted ? kYes : kNo;
        wrong = kNo;
    }
    fields["checksum"] = accepted ? "good" : "bad";
    const auto reply = UpgradeAnswer(UpgradeStep::Check, std::move(good), std::move(wrong), fields);
    Emit("firmware data", {}, fields);
    if (accepted && !fields.contains("fault")) {
        m_printer.Recorded()["firmwareUpgrades"] = m_printer.Recorded().value("firmwareUpgrades", 0) + 1;
        m_printer.StateChanged();
    }
    if (reply)
        Reply(*reply);
    upgrade = Firmware{};
}

std::vector<std::uint8_t> Interpreter::CheckReply(std::uint32_t sum) const
{
    auto out = Le32Bytes(sum);
    if (m_channel == "serial" || m_channel == "parallel")
        return out;
    // TCP and USB answer with a line of 16 bytes that carries the sum.
    out.insert(out.begin(), kCheckHead, kCheckHead + 4);
    out.insert(out.end(), kCheckTail, kCheckTail + 8);
    return out;
}

std::string UpgradeControl(UpgradeBehaviour& behaviour, std::string_view arguments)
{
    std::istringstream words{std::string(arguments)};
    std::string what, value;
    words >> what;
    if (what == "model") {
        std::getline(words >> std::ws, value); // the rest of the line, inner blanks included
        value.erase(value.find_last_not_of(" \t\r") + 1);
        if (value.empty())
            return "error: give the model reply's entries";
        behaviour.modelReply = value;
        return "ok";
    }
    words >> value;
    if (what.empty()) {
        std::ostringstream out;
        out << "identity " << (behaviour.askIdentity ? "ask" : "skip") << ", model " << behaviour.modelReply
            << ", wrong " << NameOf(behaviour.wrong) << ", silent " << NameOf(behaviour.silent) << ", drop "
            << behaviour.dropAfter;
        return out.str();
    }
    if (what == "identity" && (value == "ask" || value == "skip")) {
        behaviour.askIdentity = value == "ask";
        return "ok";
    }
    if (what == "wrong" || what == "silent") {
        for (const auto& n : kStepNames)
            if (value == n.name) {
                (what == "wrong" ? behaviour.wrong : behaviour.silent) = n.step;
                return "ok";
            }
        return "error: STEP is one of none type identity length model start check";
    }
    if (what == "drop") {
        char* end = nullptr;
        const long long n = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || n < 0)
            return "error: give a number of bytes";
        behaviour.dropAfter = n;
        return "ok";
    }
    if (what == "clear") {
        behaviour.wrong = behaviour.silent = UpgradeStep::None;
        behaviour.dropAfter = -1;
        return "ok";
    }
    return "error: firmware identity ask|skip, model TEXT, wrong STEP, silent STEP, drop BYTES or clear";
}

} // namespace quorlin::vprinter
