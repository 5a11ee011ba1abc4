#include "link/Sysfs.h"

#include "link/DeviceIo.h"

#include <cstdlib>
#include <fstream>
#include <utility>

namespace quorlin::link {
namespace fs = std::filesystem;

fs::path SysfsRoot()
{
    const char* root = std::getenv("QUORLIN_SYSFS_ROOT");
    return root && *root ? fs::path(root) : fs::path("/sys");
}

std::string ReadAttribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

fs::path DeviceNodeOf(const fs::path& classEntry, std::string_view fallbackFolder)
{
    std::ifstream in(classEntry / "uevent");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("DEVNAME="))
            return DeviceRoot() / line.substr(8);
    return DeviceRoot() / fallbackFolder / classEntry.filename();
}

bool SystemOrder(const fs::path& a, const fs::path& b)
{
    const auto split = [](const std::string& name) {
        const auto digits = name.find_last_not_of("0123456789") + 1;
        const std::string number = name.substr(digits);
        return std::pair(name.substr(0, digits), number.empty() ? -1L : std::atol(number.c_str()));
    };
    return split(a.filename().string()) < split(b.filename().string());
}

} // namespace quorlin::link
