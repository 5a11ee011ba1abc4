#pragma once

// The C interface of the driver print library libdriverprint.so (plugins/driverprint): the whole
// driver test, Qt's printing included, for a front end that must not load the print and GUI
// libraries before it prints (the command line). Nothing thrown ever leaves it.
extern "C" {

// Called once with the printer used or meant (the default printer when none was named).
using DriverPrintedOnFn = void (*)(void* context, const char* printer);

// Prints `copies` test pages as one document "Driver Test" on `printer` (empty: the system's
// default printer), checked as DriverTestRequest is. Returns a DriverTestError as an int. Call
// from the main thread of a process that runs no Qt application of its own.
using RunDriverTestFn = int (*)(const char* printer, int copies, DriverPrintedOnFn printedOn, void* context);
}

namespace quorlin::drivertest {
inline constexpr const char* kDriverPrintLibrary = "libdriverprint.so";
inline constexpr const char* kRunDriverTestSymbol = "QuorlinRunDriverTest";
} // namespace quorlin::drivertest
