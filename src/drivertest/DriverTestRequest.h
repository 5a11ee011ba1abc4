#pragma once

#include "drivertest/PrinterCatalog.h"

#include <string>
#include <string_view>

// A driver test asked for without the dialog (from the command line): which printer, how many
// copies of the page. Checked here so that every front end refuses the same requests.
namespace quorlin::drivertest {

inline constexpr int kMaxCopies = 999; // what the print dialog offers

struct DriverTestRequest {
    std::string printer; // empty: the system's default printer
    int copies = 1;      // pages of the one document
};

enum class DriverTestError {
    None,
    NoDefaultPrinter, // no printer named and the system has no default
    UnknownPrinter,   // the named printer is not one the spooler offers
    BadCopies,        // copies outside 1 to kMaxCopies
    PrintFailed,      // the print system refused the document
};

struct DriverTestResult {
    DriverTestError error = DriverTestError::PrintFailed;
    std::string printer; // the printer used or meant
};

// The printer a request prints on, or the reason it cannot print (nothing has been printed).
DriverTestResult ResolveDriverTest(const DriverTestRequest& request, const PrinterCatalog& catalog);

// An English sentence for the error, for the command line's report.
std::string_view DriverTestErrorText(DriverTestError error);

} // namespace quorlin::drivertest
