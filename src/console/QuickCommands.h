#pragma once

#include <filesystem>
#include <string_view>

// The main window's one-press printer commands, as the printer receives them.
namespace quorlin {

// ESC p 0 30 255: pulse drawer pin 2 for 60 ms, 510 ms off; one trailing zero byte.
inline constexpr std::string_view kDrawerKick{"\x1B\x70\x00\x1E\xFF\x00", 6};
// GS V 66 0: feed to the cutter and cut partially; two line feeds; one trailing zero byte.
inline constexpr std::string_view kCutPaper{"\x1D\x56\x42\x00\x0A\x0A\x00", 7};
// Vendor block (US ESC US), function 67: print the self-test page.
inline constexpr std::string_view kSelfTestPage{"\x1F\x1B\x1F\x67\x00", 5};
// Vendor block (US ESC US), function 11 with parameter 11: restore the factory settings.
inline constexpr std::string_view kFactoryReset{"\x1F\x1B\x1F\x11\x11\x00", 6};

// The printer classes of the main window.
inline constexpr int kPrinterClassCount = 3;
std::string_view PrinterClassName(int printerClass); // "POS-58", "POS-76", "POS-80"; empty otherwise

// The traditional-character sample for a printer class under the shipped data folder
// ("Text_Sample/Traditional_58.kwp" ...); an empty path for a class outside 0 to 2.
std::filesystem::path TraditionalSampleFile(const std::filesystem::path& dataDir, int printerClass);

} // namespace quorlin
