#pragma once

#include "cli/Command.h"
#include "link/PrinterLink.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The link options shared by every quorlinctl command that sends. Each one defaults to what
// Printer.ini holds, as the main window would use it.
namespace quorlin::cli {

inline constexpr const char* kLinkOptionsHelp =
    "link options (default: the settings in Printer.ini):\n"
    "  --port lpt|com|usb|net   port kind\n"
    "  --device NAME            parallel or serial port: LPTn, COMn or a device path\n"
    "  --address A.B.C.D        network printer address (port 9100)\n"
    "  --baud N                 serial speed: 1200 2400 4800 9600 19200 38400 57600 115200 128000\n"
    "  --timeout SECONDS        network connection time-out, 1 to 30\n"
    "  --output FILE            append the bytes to FILE instead of sending them to a printer\n";

struct LinkOptions {
    std::optional<PortKind> port;
    std::optional<std::string> device;
    std::optional<std::uint32_t> address;
    std::optional<int> baud;
    std::optional<int> timeoutSeconds;
    std::optional<std::filesystem::path> output;
};

enum class OptionResult {
    NotMine, // args[i] is not a link option
    Taken,   // consumed with its value; i points at the value
    Bad,     // a link option with a missing or bad value; `error` says why
};

OptionResult TakeLinkOption(const Args& args, std::size_t& i, LinkOptions& options, std::string& error);

// Loads the link settings of Printer.ini into Link() and applies the options over them.
// False, with `error` set, when an option or a stored setting cannot be used.
bool ConfigureLink(const LinkOptions& options, std::string& error);

// Prints the final status line on standard output; kExitOk when `sent`, kExitFailed otherwise.
int FinishSend(bool sent);

} // namespace quorlin::cli
