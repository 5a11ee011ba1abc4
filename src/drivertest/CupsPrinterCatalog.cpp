// The printer catalogue on CUPS.
#include "drivertest/PrinterCatalog.h"

#include <cups/cups.h>

namespace quorlin::drivertest {
namespace {

std::string DestName(const cups_dest_t& dest)
{
    std::string name = dest.name;
    if (dest.instance)
        name.append("/").append(dest.instance);
    return name;
}

class CupsPrinterCatalog final : public PrinterCatalog {
public:
    std::string DefaultPrinter() const override
    {
        // A null name asks for the default: the LPDEST and PRINTER variables, lpoptions, then the
        // server's default, as every CUPS client decides it.
        std::unique_ptr<cups_dest_t, DestsDeleter> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
        return dest ? DestName(*dest) : std::string();
    }

    std::vector<std::string> Printers() const override
    {
        cups_dest_t* raw = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &raw);
        const std::unique_ptr<cups_dest_t, DestsDeleter> dests(raw, DestsDeleter{count});
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(DestName(raw[i]));
        return names;
    }

private:
    struct DestsDeleter {
        int count = 1;
        void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
    };
};

} // namespace

std::unique_ptr<PrinterCatalog> SystemPrinters()
{
    return std::make_unique<CupsPrinterCatalog>();
}

} // namespace quorlin::drivertest
