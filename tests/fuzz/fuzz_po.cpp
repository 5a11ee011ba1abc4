// Translation catalogues: any bytes parse without a crash.
#include "PoCatalog.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)PoCatalog::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
