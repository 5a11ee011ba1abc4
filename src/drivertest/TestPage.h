#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The driver test page: seven fixed lines printed through the system print spooler, one line
// height apart from the top-left corner of each page, in the device's default font. Printing it
// proves that the printer's driver is installed; the tool adds nothing but the text.
namespace quorlin::drivertest {

inline constexpr std::string_view kDocumentName = "Driver Test";                 // Print
inline constexpr std::string_view kAdvancedDocumentName = "Vantrel Driver test"; // through the print dialog
inline constexpr std::string_view kNoPrinterName = "printer not set...";

inline constexpr std::size_t kLineCount = 7;

// The lines in print order; the last three are blank lines of three spaces.
const std::array<std::u16string_view, kLineCount>& TestLines();

// Metrics of the device's default font, in device units.
struct TextMetrics {
    int height = 0;          // ascent plus descent
    int externalLeading = 0; // the font's extra space between lines
};

// The top of line `index` (from 0): every line is one font line height below the one before.
int LineTop(std::size_t index, const TextMetrics& metrics);

// A print device that takes one document of pages. The caller keeps the order BeginDocument,
// then for each page BeginPage, DrawText..., EndPage, and finally EndDocument. A step that
// returns false has failed; the device needs no further call but EndDocument.
class PageDevice {
public:
    virtual ~PageDevice() = default;
    virtual TextMetrics Metrics() = 0;
    virtual bool BeginDocument(std::string_view name) = 0;
    virtual bool BeginPage() = 0;
    // `top` is the top edge of the text's line, not its baseline.
    virtual void DrawText(int x, int top, std::u16string_view text) = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDocument() = 0;
};

// Prints `pages` copies of the test page as one document named `name`. False when the device
// failed a step or `pages` is below one; a failed page ends the document without further pages.
bool PrintTestDocument(PageDevice& device, std::string_view name, int pages);

} // namespace quorlin::drivertest
