// Firmware files from outside: the check must never read outside the file, and a file it passes
// must add up: the payload and trailer end exactly at the file's end. The first 256 bytes also
// go through the model reply decoding and matching, as a printer's reply would.
#include "firmware/FirmwareCheck.h"
#include "firmware/FirmwareModels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

using namespace quorlin::firmware;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    const CheckResult r = CheckFirmware(file);
    if (r.ok()) {
        const auto& l = r.layout;
        const std::size_t trailer = l.kind == FirmwareKind::LongHeader ? 0 : 4;
        if (l.dataStart + l.payloadLength + trailer != size)
            __builtin_trap();
        if ((l.kind == FirmwareKind::Tagged) == l.models.empty())
            __builtin_trap();
    }
    const std::string reply = DecodeModelReply(file.first(std::min<std::size_t>(size, 256)));
    if (reply.size() > 255 || reply.find('}') != std::string::npos)
        __builtin_trap();
    (void)UnlistedModel(reply, r.layout.models);
    return 0;
}
