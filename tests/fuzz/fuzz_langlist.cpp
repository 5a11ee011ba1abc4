// The language plug-in's JSON list: any text gives a list (possibly empty), never a crash.
#include "console/Translate.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto list = quorlin::ParseLanguageList(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& entry : list)
        if (entry->lang.empty() || entry->name.empty())
            std::abort();
    return 0;
}
