#include "drivertest/DriverTestRequest.h"

#include <algorithm>

namespace quorlin::drivertest {

DriverTestResult ResolveDriverTest(const DriverTestRequest& request, const PrinterCatalog& catalog)
{
    DriverTestResult result;
    result.printer = request.printer.empty() ? catalog.DefaultPrinter() : request.printer;
    if (request.copies < 1 || request.copies > kMaxCopies)
        result.error = DriverTestError::BadCopies;
    else if (result.printer.empty())
        result.error = DriverTestError::NoDefaultPrinter;
    else if (const auto printers = catalog.Printers();
             std::find(printers.begin(), printers.end(), result.printer) == printers.end())
        result.error = DriverTestError::UnknownPrinter;
    else
        result.error = DriverTestError::None;
    return result;
}

std::string_view DriverTestErrorText(DriverTestError error)
{
    switch (error) {
    case DriverTestError::None:
        return "the test page went to the print system";
    case DriverTestError::NoDefaultPrinter:
        return "no printer named and the system has no default printer";
    case DriverTestError::UnknownPrinter:
        return "the print system has no such printer";
    case DriverTestError::BadCopies:
        return "the number of copies must be 1 to 999";
    case DriverTestError::PrintFailed:
        break;
    }
    return "the print system refused the test page";
}

} // namespace quorlin::drivertest
