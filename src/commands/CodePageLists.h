#pragma once

#include <array>
#include <span>
#include <string_view>

// The two code page lists of the Advanced dialog: the printer's own code tables (the default
// table the printer stores) and the Windows code pages the composer converts typed text with.
namespace quorlin::commands {

inline constexpr std::size_t kPrinterCodeTableCount = 69;
inline constexpr std::size_t kInputCodePageCount = 139;

// "0:PC437(Europe)" ... "255:(Thai)", in list order; shown untranslated.
extern const std::array<std::string_view, kPrinterCodeTableCount> kPrinterCodeTables;
// "37 - IBM EBCDIC(US - Canada)" ... "65006 - Unicode(UTF - 32 Big - Endian)", in list order.
extern const std::array<std::string_view, kInputCodePageCount> kInputCodePages;

// The number an entry stands for: a signed decimal number after any leading white space, read up
// to the first character that is not a digit; 0 without digits. Used for both lists.
int EntryNumber(std::string_view entry);

// The list position of the entry with that number, or -1 when no entry carries it.
int InputCodePagePosition(int codePage);
int PrinterCodeTablePosition(int table);

} // namespace quorlin::commands
