// The composer's input: typed or dropped text read as hexadecimal values and converted with a
// code page. Any bytes parse without harm, the HEX display reads back as the same bytes, and
// conversions to the Unicode code pages give bytes for any input.
#include "console/CodePage.h"
#include "console/Composer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    (void)quorlin::ParseHex(input);
    if (!input.empty() && quorlin::ParseHex(quorlin::FormatHexDisplay(input)) != input)
        std::abort();
    for (int codePage : {936, 950, 1252, 37, 50220, 65000, 65001, 1200}) {
        const auto bytes = quorlin::EncodeCodePage(codePage, input);
        if (!bytes || (codePage == 1200 && bytes->size() % 2 != 0))
            std::abort();
    }
    (void)quorlin::LocaleToUtf8(input);
    return 0;
}
