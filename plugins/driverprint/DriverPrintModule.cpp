// The driver test behind a C interface, so that quorlinctl loads Qt's GUI and printing libraries
// (and with them X11, GL, fonts and ICU) only for driver-test, not at every start.
#include "drivertest/DriverPrint.h"
#include "drivertest/DriverPrintAbi.h"

extern "C" __attribute__((visibility("default"))) int QuorlinRunDriverTest(const char* printer, int copies,
                                                                           DriverPrintedOnFn printedOn, void* context)
{
    using namespace quorlin::drivertest;
    try {
        const DriverTestResult result = RunDriverTest({printer ? printer : "", copies}, *SystemPrinters());
        if (printedOn)
            printedOn(context, result.printer.c_str());
        return static_cast<int>(result.error);
    } catch (...) {
        return static_cast<int>(DriverTestError::PrintFailed);
    }
}
