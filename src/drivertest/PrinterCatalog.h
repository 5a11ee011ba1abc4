#pragma once

#include <memory>
#include <string>
#include <vector>

// The printers the system print spooler offers. Each call asks the spooler afresh, so printers
// added or removed while the tool runs are seen. Callable from any thread.
namespace quorlin::drivertest {

class PrinterCatalog {
public:
    virtual ~PrinterCatalog() = default;
    // The name of the system's default printer; empty when none is set or the spooler is away.
    virtual std::string DefaultPrinter() const = 0;
    // Every printer by name ("queue" or "queue/instance"); empty when the spooler is away.
    virtual std::vector<std::string> Printers() const = 0;
};

// The system spooler (CUPS, through the server its client settings name).
std::unique_ptr<PrinterCatalog> SystemPrinters();

} // namespace quorlin::drivertest
