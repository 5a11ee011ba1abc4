#include "drivertest/DriverTestRequest.h"

#include <gtest/gtest.h>

namespace quorlin::drivertest {
namespace {

class FakeCatalog final : public PrinterCatalog {
public:
    FakeCatalog(std::string defaultPrinter, std::vector<std::string> printers)
        : m_default(std::move(defaultPrinter)), m_printers(std::move(printers))
    {
    }
    std::string DefaultPrinter() const override { return m_default; }
    std::vector<std::string> Printers() const override { return m_printers; }

private:
    std::string m_default;
    std::vector<std::string> m_printers;
};

TEST(DriverTestRequest, ResolvesThePrinterOrSaysWhyNot)
{
    struct Case {
        const char* what;
        DriverTestRequest request;
        std::string defaultPrinter;
        DriverTestError error;
        std::string printer;
    };
    const std::vector<std::string> printers{"front", "back", "back/draft"};
    const Case cases[] = {
        {"default printer", {"", 1}, "front", DriverTestError::None, "front"},
        {"named printer", {"back", 3}, "front", DriverTestError::None, "back"},
        {"named instance", {"back/draft", 1}, "", DriverTestError::None, "back/draft"},
        {"most copies", {"back", kMaxCopies}, "", DriverTestError::None, "back"},
        {"no default", {"", 1}, "", DriverTestError::NoDefaultPrinter, ""},
        {"unknown name", {"side", 1}, "front", DriverTestError::UnknownPrinter, "side"},
        {"name differs in case", {"Front", 1}, "front", DriverTestError::UnknownPrinter, "Front"},
        {"default that has gone", {"", 1}, "gone", DriverTestError::UnknownPrinter, "gone"},
        {"no copies", {"front", 0}, "front", DriverTestError::BadCopies, "front"},
        {"too many copies", {"front", kMaxCopies + 1}, "front", DriverTestError::BadCopies, "front"},
    };
    for (const Case& c : cases) {
        const DriverTestResult result = ResolveDriverTest(c.request, FakeCatalog(c.defaultPrinter, printers));
        EXPECT_EQ(result.error, c.error) << c.what;
        EXPECT_EQ(result.printer, c.printer) << c.what;
    }
}

} // namespace
} // namespace quorlin::drivertest
