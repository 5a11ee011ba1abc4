// Texts the link takes from Printer.ini and the command line: the printer address and the port
// names. An address that parses formats back to the same value; a port name that is not an
// absolute path never leads outside the device root.
#include "link/DeviceIo.h"
#include "link/TcpConnection.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto cut = text.find('\n');
    const std::string_view address = text.substr(0, cut);
    const std::string_view name = cut == std::string_view::npos ? text : text.substr(cut + 1);

    if (const auto value = quorlin::ParseIpv4(address)) {
        if (quorlin::ParseIpv4(quorlin::FormatIpv4(*value)) != value)
            __builtin_trap();
    }
    if (!name.empty() && name.find('\0') == std::string_view::npos && !name.starts_with('/')) {
        for (const auto& [prefix, node] : {std::pair{"COM", "ttyS"}, std::pair{"LPT", "lp"}})
            if (quorlin::link::ResolvePortName(name, prefix, node).parent_path() != quorlin::link::DeviceRoot())
                __builtin_trap();
    }
    return 0;
}
