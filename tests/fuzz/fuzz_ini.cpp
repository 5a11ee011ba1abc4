// Printer.ini reader: any bytes parse; a value written can be read back and the rest is kept.
#include "console/IniDocument.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    quorlin::IniDocument doc(text);
    (void)doc.value("Printer Set", "Port Select");
    if (doc.text() != text)
        std::abort(); // reading alone must keep every byte
    if (doc.set("Printer Set", "Port Select", "2")) {
        if (doc.value("Printer Set", "Port Select") != "2")
            std::abort();
        if (quorlin::IniDocument(doc.text()).value("printer set", "port select") != "2")
            std::abort();
    }
    return 0;
}
