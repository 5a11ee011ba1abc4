// The WiFi and Bluetooth settings a printer keeps (the network and Bluetooth dialogs). Secrets
// come from standard input, never from the command line, where other users could read them.
#include "cli/Command.h"
#include "cli/ConfigCommand.h"
#include "cli/LinkOptions.h"
#include "commands/ChoiceList.h"
#include "commands/CommandSettings.h"
#include "commands/NetworkCommands.h"
#include "commands/SecretStore.h"
#include "link/TcpConnection.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace quorlin::cli {
namespace {

namespace cmd = quorlin::commands;

// Echo off on a terminal for as long as the object lives.
class HiddenInput {
public:
    HiddenInput()
    {
        if (::tcgetattr(STDIN_FILENO, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        m_hidden = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~HiddenInput()
    {
        if (m_hidden)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    termios m_saved{};
    bool m_hidden = false;
};

// A secret from standard input: asked for without echo on a terminal, else its first line (or the
// whole input when it has no line end), without the line end.
std::string ReadSecret(const char* prompt)
{
    const bool terminal = ::isatty(STDIN_FILENO);
    std::string secret;
    {
        std::optional<HiddenInput> hidden;
        if (terminal) {
            std::fprintf(stderr, "%s: ", prompt);
            hidden.emplace();
        }
        for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';)
            secret += static_cast<char>(c);
        if (std::ferror(stdin))
            throw UsageError(std::string("cannot read the ") + prompt + " from standard input");
    }
    if (terminal)
        std::fputc('\n', stderr);
    if (!secret.empty() && secret.back() == '\r')
        secret.pop_back();
    return secret;
}

std::uint32_t AddressOption(const Arguments& args, std::string_view option, std::uint32_t fallback)
{
    const auto text = args.Value(option);
    if (!text)
        return fallback;
    const auto address = ParseIpv4(*text);
    if (!address)
        throw UsageError(std::string(option) + ": \"" + *text + "\" is no IPv4 address such as 192.168.1.100");
    return *address;
}

int EncryptionOption(const Arguments& args, int fallback)
{
    const auto type = args.Value("--type");
    if (!type)
        return fallback;
    for (std::size_t i = 0; i < cmd::kWifiEncryptions.size(); ++i)
        if (cmd::SameName(cmd::kWifiEncryptions[i], *type) || *type == std::to_string(i))
            return static_cast<int>(i);
    std::string names;
    for (std::string_view e : cmd::kWifiEncryptions)
        names += (names.empty() ? "" : ", ") + std::string(e);
    throw UsageError("--type takes " + names + " (or their positions 0 to 9)");
}

int RunWifi(const Arguments& args)
{
    args.ExpectPositional(0, "no arguments, only options");
    const auto secrets = cmd::DesktopSecretStore();
    cmd::WifiSettings wifi = cmd::LoadWifiSettings(*secrets);
    wifi.ssid = args.Value("--ssid").value_or(wifi.ssid);
    wifi.encryption = EncryptionOption(args, wifi.encryption);
    const bool all = args.Has("--all") || args.Has("--ip") || args.Has("--mask") || args.Has("--gateway");
    const cmd::NetAddresses stored = cmd::LoadNetAddresses();
    const cmd::NetAddresses a{AddressOption(args, "--ip", stored.ip), AddressOption(args, "--mask", stored.mask),
                              AddressOption(args, "--gateway", stored.gateway)};
    wifi.password = ReadSecret("WiFi password");
    if (cmd::WifiPasswordMissing(wifi))
        throw UsageError("wifi: the password is empty, but encryption " +
                         std::string(cmd::kWifiEncryptions[static_cast<std::size_t>(wifi.encryption)]) +
                         " needs one; the printer would lose its WiFi key (give --type NULL for an open network)");
    const int codePage = TextCodePage();
    const cmd::Built built =
        all ? cmd::SetNetworkAndWifi(a.ip, a.mask, a.gateway, wifi, codePage) : cmd::SetWifi(wifi, codePage);
    // Kept as the network dialog keeps them, once the printer has them.
    return RunBuilt("wifi", args, built, {}, [&] {
        cmd::Kept kept = cmd::KeepWifiSettings(wifi, *secrets);
        kept.fileWritten = kept.fileWritten && (!all || cmd::SaveNetAddresses(a));
        return kept;
    });
}

int RunWifiCommand(const Arguments& args)
{
    args.ExpectPositional(1, "TEXT (quote it when it has blanks)");
    return RunBuilt("wifi-cmd", args, cmd::SendWifiCommand(args.Positional()[0], TextCodePage()));
}

int RunBluetooth(const Arguments& args)
{
    args.ExpectPositional(0, "no arguments, only options");
    cmd::BluetoothSettings bt;
    bt.sendName = args.Has("--name");
    bt.sendPin = args.Has("--pin-stdin");
    bt.sendUserCommand = args.Has("--command");
    if (!bt.sendName && !bt.sendPin && !bt.sendUserCommand)
        throw UsageError("bt: give --name, --pin-stdin or --command");
    bt.name = args.Value("--name").value_or("");
    bt.userCommand = args.Value("--command").value_or("");
    if (bt.sendPin)
        bt.pin = ReadSecret("Bluetooth PIN");
    return RunBuilt("bt", args, cmd::SetBluetooth(bt, TextCodePage()));
}

const CommandGroup kNetSettings{
    {"wifi",
     "[--ssid S] [--type T] [--ip A --mask M --gateway G | --all] < PASSWORD",
     "set the printer's WiFi network; the password comes from standard input",
     "Sends the WiFi network name, password and encryption type to the printer. The password is read "
     "from standard input (asked for without echo on a terminal; only the first line counts), never "
     "from the command line; an empty one is refused unless --type is NULL. With --ip, --mask, "
     "--gateway or --all the printer's addresses go in the same block (the dialog's Set All); those not "
     "given are the ones last set. Values not given are those Printer.ini [NET] keeps. Once a printer "
     "took them (not after --preview or --output), the name and type are kept there, the password "
     "only in the desktop keyring when one answers (otherwise a note says so).",
     {
         {"--ssid", "S", "network name (default: as last set, Printer001 at first)"},
         {"--type", "T", "encryption: NULL, WEP64, WEP128, WPA_AES_PSK, ... WPA2_AES_PSK (default), ..."},
         {"--ip", "A.B.C.D", "also set the printer's address"},
         {"--mask", "A.B.C.D", "also set its subnet mask"},
         {"--gateway", "A.B.C.D", "also set its gateway"},
         {"--all", "", "also send the addresses as last set"},
     },
     true,
     RunWifi},
    {"wifi-cmd",
     "TEXT",
     "send a command to the printer's WiFi module",
     "Sends TEXT to the WiFi module of the printer, trimmed and in capitals (AT+SIP=0). Commands of two "
     "characters or fewer are refused.",
     {},
     true,
     RunWifiCommand},
    {"bt",
     "[--name N] [--pin-stdin] [--command TEXT]",
     "set the Bluetooth name and PIN of a printer",
     "Sends the parts given to the printer's Bluetooth module in one block: the name, the PIN (digits "
     "only, read from standard input, never from the command line) and a command of your own, sent as "
     "it stands.",
     {
         {"--name", "N", "the Bluetooth name"},
         {"--pin-stdin", "", "read the PIN from standard input and send it"},
         {"--command", "TEXT", "a module command of your own"},
     },
     true,
     RunBluetooth},
};

} // namespace
} // namespace quorlin::cli
