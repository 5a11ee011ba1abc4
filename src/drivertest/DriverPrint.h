#pragma once

#include "drivertest/DriverTestRequest.h"
#include "drivertest/PrinterCatalog.h"

#include <string_view>

class QPrinter;

// The driver test page on a Qt printer device, and the whole test in one call for front ends
// without a window.
namespace quorlin::drivertest {

// Prints `pages` test pages on `printer` as one document named `name`; the spooler makes as many
// copies of the document as the printer's copy count says. Needs a QGuiApplication (fonts); one
// thread at a time may print on a given printer, and it need not be the window's.
bool PrintTestPages(QPrinter& printer, std::string_view name, int pages);

// Checks `request`, then prints request.copies test pages as one document "Driver Test" on the
// printer it names, or on the default printer. Starts a windowless Qt for the length of the call
// when the process has no Qt application yet (a QCoreApplication without GUI cannot print: the
// result is PrintFailed). Call from the main thread.
DriverTestResult RunDriverTest(const DriverTestRequest& request, const PrinterCatalog& catalog);

} // namespace quorlin::drivertest
