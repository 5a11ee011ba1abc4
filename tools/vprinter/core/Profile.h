#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quorlin::vprinter {

// Who the printer says it is: the answers of GS I (model, type and version IDs, firmware
// version, maker, model name, serial number), its paper and the code tables it lists on its
// self-test page. Tests and technicians pick one to emulate a given printer.
struct PrinterProfile {
    std::string name = "vp80";
    int paperDots = 576;
    int modelId = 0x20;
    int typeId = 0x02; // bit 1: autocutter; bit 0 (multi-byte characters) follows the language
    int versionId = 0x10;
    std::string firmware = "1.0";
    std::string maker = "Quorlin";
    std::string model = "VPRINTER";
    std::string serial = "VP0001";
    std::vector<int> codeTables{0, 1, 2, 3, 4, 5, 16, 17, 18, 19};
};

// The profiles that come with the virtual printer, the default first.
const std::vector<PrinterProfile>& ShippedProfiles();
// A shipped profile by name, or a JSON file with the fields of PrinterProfile (missing fields
// keep the default's values). nullopt with `error` set when neither.
std::optional<PrinterProfile> LoadProfile(const std::string& nameOrFile, std::string& error);
nlohmann::json ProfileJson(const PrinterProfile& profile);

} // namespace quorlin::vprinter
