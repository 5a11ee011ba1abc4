// Outside text the configuration commands take: the words of `set NAME VALUE [--OPTION VALUE]`,
// the texts typed into the WiFi, Bluetooth, queue-ticket and QR dialogs, a code page entry and a
// DIP value stored in Printer.ini. Whatever comes in, a command is either refused (with no
// blocks and something to tell the user) or fits the printer's 1 KiB buffer where it has one.
#include "commands/CodePageLists.h"
#include "commands/DipSwitches.h"
#include "commands/NetworkCommands.h"
#include "commands/QrCode.h"
#include "commands/QueueTicket.h"
#include "commands/SettingNames.h"
#include "console/Settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace quorlin::commands;

void Check(const Built& built, std::size_t limit)
{
    if (!built.ok()) {
        if (!built.blocks().empty() || built.refusal().key.empty())
            __builtin_trap();
        return;
    }
    for (const Block& block : built.blocks())
        if (block.bytes.empty() || block.bytes.size() > limit)
            __builtin_trap();
}

// The input cut at newlines: set name, value, then option and value pairs.
std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // `set net` reads the stored addresses: never the user's own settings.
    static char config[] = "/tmp/quorlin-fuzz-commands-XXXXXX";
    if (!::mkdtemp(config))
        std::abort();
    ::setenv("QUORLIN_CONFIG_DIR", config, 1);
    std::atexit([] { ::rmdir(config); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = Lines(text);

    SettingArgs args;
    args.value = lines.size() > 1 ? lines[1] : "";
    for (std::size_t i = 2; i + 1 < lines.size(); i += 2)
        args.options[lines[i]] = lines[i + 1];
    Check(BuildSetting(lines[0], args), kNetBlockMax);

    Check(SetWifi({lines[0], args.value, 6}, 936), kNetBlockMax);
    Check(SetNetworkAndWifi(1, 2, 3, {lines[0], args.value, 1}, 65001), kNetBlockMax);
    Check(SendWifiCommand(text, 936), kNetBlockMax);
    BluetoothSettings bt;
    bt.name = lines[0];
    bt.pin = args.value;
    bt.userCommand = text;
    bt.sendUserCommand = true;
    Check(SetBluetooth(bt, 936), kNetBlockMax);
    QueueTicket queue;
    queue.year = 2024;
    queue.topic = text;
    Check(SetQueueTicket(queue, 936), kNetBlockMax);
    Check(PrintQrCode(text, {}, 936), 0xFFFF);

    (void)EntryNumber(text);
    // A stored DIP value opens a dialog whose Set sends back a byte the value's low bits give.
    const int stored = quorlin::ParseProfileInt(text);
    for (DipFamily family : {DipFamily::P58, DipFamily::P76E, DipFamily::P80}) {
        const std::uint8_t b = DipByte(family, DipChoicesFromStored(family, stored));
        if ((b & ~stored & 0xFF) != 0)
            __builtin_trap();
    }
    return 0;
}
