#include "Profile.h"

#include <algorithm>
#include <fstream>

namespace quorlin::vprinter {

using nlohmann::json;

namespace {

PrinterProfile Make(std::string name, int paperDots, int modelId, int typeId, std::string firmware, std::string model,
                    std::string serial, std::vector<int> codeTables)
{
    PrinterProfile p;
    p.name = std::move(name);
    p.paperDots = paperDots;
    p.modelId = modelId;
    p.typeId = typeId;
    p.firmware = std::move(firmware);
    p.model = std::move(model);
    p.serial = std::move(serial);
    p.codeTables = std::move(codeTables);
    return p;
}

// Texts a printer answers are short: GS I pads nothing and a POS program reads up to NUL.
constexpr std::size_t kMaxText = 32;

} // namespace

const std::vector<PrinterProfile>& ShippedProfiles()
{
    static const std::vector<PrinterProfile> kProfiles{
        PrinterProfile{},
        Make("vp80-kitchen", 576, 0x21, 0x02, "2.3", "VP80K", "VK0001", {0, 1, 2, 16, 19}),
        Make("vp58", 384, 0x30, 0x02, "1.2", "VP58", "VS0001", {0, 1, 2, 3, 4, 5, 16, 17, 18, 19}),
        // A handheld printer: no cutter, few tables.
        Make("vp58-mobile", 384, 0x31, 0x00, "3.0.1", "VP58M", "VM0001", {0, 16}),
    };
    return kProfiles;
}

std::optional<PrinterProfile> LoadProfile(const std::string& nameOrFile, std::string& error)
{
    const auto& shipped = ShippedProfiles();
    const auto it =
        std::find_if(shipped.begin(), shipped.end(), [&](const PrinterProfile& p) { return p.name == nameOrFile; });
    if (it != shipped.end())
        return *it;
    std::ifstream file(nameOrFile);
    if (!file) {
        error = "no profile named " + nameOrFile + " and no such file";
        return std::nullopt;
    }
    const json j = json::parse(file, nullptr, false);
    if (!j.is_object()) {
        error = nameOrFile + " is not a JSON object";
        return std::nullopt;
    }
    PrinterProfile p = shipped.front();
    p.name = nameOrFile;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Named, not bound: the lambdas below capture them.
        const std::string& key = it.key();
        const json& value = it.value();
        const auto text = [&](std::string& out) {
            if (!value.is_string() || value.get<std::string>().size() > kMaxText)
                return false;
            out = value.get<std::string>();
            return true;
        };
        const auto byte = [&](int& out) {
            if (!value.is_number_integer() || value.get<int>() < 0 || value.get<int>() > 255)
                return false;
            out = value.get<int>();
            return true;
        };
        bool ok = false;
        if (key == "name")
            ok = text(p.name);
        else if (key == "paper") {
            ok = value == 58 || value == 80;
            p.paperDots = value == 58 ? 384 : 576;
        } else if (key == "modelId")
            ok = byte(p.modelId);
        else if (key == "typeId")
            ok = byte(p.typeId);
        else if (key == "versionId")
            ok = byte(p.versionId);
        else if (key == "firmware")
            ok = text(p.firmware);
        else if (key == "maker")
            ok = text(p.maker);
        else if (key == "model")
            ok = text(p.model);
        else if (key == "serial")
            ok = text(p.serial);
        else if (key == "codeTables") {
            ok = value.is_array() && std::all_of(value.begin(), value.end(), [](const json& t) {
                     return t.is_number_integer() && t.get<int>() >= 0 && t.get<int>() <= 255;
                 });
            if (ok)
                p.codeTables = value.get<std::vector<int>>();
        }
        if (!ok) {
            error = nameOrFile + ": bad or unknown field \"" + key + "\"";
            return std::nullopt;
        }
    }
    return p;
}

json ProfileJson(const PrinterProfile& p)
{
    return {{"name", p.name},           {"paper", p.paperDots <= 384 ? 58 : 80},
            {"modelId", p.modelId},     {"typeId", p.typeId},
            {"versionId", p.versionId}, {"firmware", p.firmware},
            {"maker", p.maker},         {"model", p.model},
            {"serial", p.serial},       {"codeTables", p.codeTables}};
}

} // namespace quorlin::vprinter
