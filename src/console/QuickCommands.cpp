#include "console/QuickCommands.h"

#include <array>

namespace quorlin {
namespace {

struct PrinterClassInfo {
    std::string_view name;
    std::string_view sample;
};

constexpr std::array<PrinterClassInfo, kPrinterClassCount> kPrinterClasses{{
    {"POS-58", "Traditional_58.kwp"},
    {"POS-76", "Traditional_76.kwp"},
    {"POS-80", "Traditional_80.kwp"},
}};

} // namespace

std::string_view PrinterClassName(int printerClass)
{
    if (printerClass < 0 || printerClass >= kPrinterClassCount)
        return {};
    return kPrinterClasses[static_cast<std::size_t>(printerClass)].name;
}

std::filesystem::path TraditionalSampleFile(const std::filesystem::path& dataDir, int printerClass)
{
    if (printerClass < 0 || printerClass >= kPrinterClassCount)
        return {};
    return dataDir / "Text_Sample" / kPrinterClasses[static_cast<std::size_t>(printerClass)].sample;
}

} // namespace quorlin
