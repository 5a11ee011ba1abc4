// quorlin-vprinter: a receipt printer on this computer, for trying the tool without hardware
// and for testing it end to end.
#include "VirtualPrinter.h"

#ifdef QUORLIN_VPRINTER_GUI
#include "PrinterWindow.h"

#include <QApplication>
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

using quorlin::vprinter::Options;
using quorlin::vprinter::VirtualPrinter;

namespace {

const char* kUsage = "Usage: quorlin-vprinter [options]\n"
                     "  --address A        IPv4 address to listen on (default 127.0.0.1)\n"
                     "  --raw-port N       raw printing port (default 9100; 0 any free port; off)\n"
                     "  --config-port N    configuration and status port (default 4000; 0 any; off)\n"
                     "  --serial           serve a serial port as a pseudo-terminal (its path is printed)\n"
                     "  --parallel PATH    serve a parallel port as a FIFO at PATH\n"
                     "  --usb-root DIR     present a USB printer in DIR/sys and DIR/dev\n"
                     "                     (point QUORLIN_SYSFS_ROOT and QUORLIN_DEV_ROOT there)\n"
                     "  --out DIR          write receipts (PNG), events.jsonl, raw-*.bin and state.json\n"
                     "  --paper 58|80      paper width: 384 or 576 dots (default 80, or the profile's)\n"
                     "  --profile NAME|FILE  the printer it says it is (GS I answers, self-test page):\n"
                     "                     vp80 (default), vp80-kitchen, vp58, vp58-mobile, or a JSON file\n"
                     "  --control PATH     take control commands on a Unix socket as well as on stdin\n"
                     "  --search           answer the network search on UDP port 9000 (to the asker only)\n"
                     "  --mac MAC          the MAC the search reports (default 02-51 and the address)\n"
                     "  --headless         no window\n"
                     "Control commands (one per line on stdin or the control socket):\n";

bool ParsePort(const std::string& text, int& port)
{
    if (text == "off") {
        port = -1;
        return true;
    }
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 0 || n > 65535)
        return false;
    port = static_cast<int>(n);
    return true;
}

// Returns false (after printing why) when the command line is not usable.
bool ParseArguments(int argc, char** argv, Options& options, bool& headless)
{
    bool paperGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::cerr << "quorlin-vprinter: " << arg << " needs a value\n";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--serial") {
            options.serial = true;
        } else if (arg == "--search") {
            options.searchPort = 9000;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << VirtualPrinter::HelpText();
            std::exit(0);
        } else if (arg == "--address" && value(v)) {
            options.address = v;
        } else if ((arg == "--raw-port" || arg == "--config-port") && value(v)) {
            if (!ParsePort(v, arg == "--raw-port" ? options.rawPort : options.configPort)) {
                std::cerr << "quorlin-vprinter: " << arg << " takes a port number or off\n";
                return false;
            }
        } else if (arg == "--mac" && value(v)) {
            options.mac = VirtualPrinter::ParseMac(v);
            if (!options.mac) {
                std::cerr << "quorlin-vprinter: --mac takes six hexadecimal bytes such as 02-51-0A-00-00-01\n";
                return false;
            }
        } else if (arg == "--parallel" && value(v)) {
            options.parallel = v;
        } else if (arg == "--usb-root" && value(v)) {
            options.usbRoot = v;
        } else if (arg == "--out" && value(v)) {
            options.outDir = v;
        } else if (arg == "--control" && value(v)) {
            options.controlSocket = v;
        } else if (arg == "--paper" && value(v)) {
            if (v != "58" && v != "80") {
                std::cerr << "quorlin-vprinter: --paper takes 58 or 80\n";
                return false;
            }
            options.paperDots = v == "58" ? 384 : 576;
            paperGiven = true;
        } else if (arg == "--profile" && value(v)) {
            std::string error;
            options.profile = quorlin::vprinter::LoadProfile(v, error);
            if (!options.profile) {
                std::cerr << "quorlin-vprinter: " << error << "\n";
                return false;
            }
        } else {
            // A value option whose value was missing has already said so.
            static const std::string kValueOptions[] = {"--address",  "--raw-port", "--config-port", "--mac",
                                                        "--parallel", "--usb-root", "--out",         "--control",
                                                        "--paper",    "--profile"};
            if (std::find(std::begin(kValueOptions), std::end(kValueOptions), arg) == std::end(kValueOptions))
                std::cerr << "quorlin-vprinter: unknown option " << arg << "\n" << kUsage;
            return false;
        }
    }
    // The profile's paper unless --paper says otherwise.
    if (options.profile && !paperGiven)
        options.paperDots = options.profile->paperDots;
    return true;
}

void Announce(const VirtualPrinter& printer, const Options& options)
{
    if (printer.RawPort() >= 0)
        std::cout << "raw: " << options.address << ":" << printer.RawPort() << "\n";
    if (printer.ConfigPort() >= 0)
        std::cout << "config: " << options.address << ":" << printer.ConfigPort() << "\n";
    if (printer.SearchPort() >= 0)
        std::cout << "search: udp " << printer.SearchPort() << "\n";
    if (options.serial)
        std::cout << "serial: " << printer.SerialPath() << "\n";
    if (!options.parallel.empty())
        std::cout << "parallel: " << options.parallel.string() << "\n";
    if (!options.usbRoot.empty())
        std::cout << "usb: " << printer.UsbDevicePath() << " QUORLIN_SYSFS_ROOT=" << printer.SysfsRoot().string()
                  << " QUORLIN_DEV_ROOT=" << printer.DevRoot().string() << "\n";
    std::cout << "ready" << std::endl;
}

// Control lines from stdin; the answers go to stdout. End of input is not the end of the printer.
void ServeStdin(VirtualPrinter& printer)
{
    std::thread([&printer] {
        std::string line;
        while (std::getline(std::cin, line))
            if (!line.empty())
                std::cout << printer.Control(line) << std::endl;
    }).detach();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool headless = false;
    if (!ParseArguments(argc, argv, options, headless))
        return 2;
#ifndef QUORLIN_VPRINTER_GUI
    headless = true;
#endif
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    VirtualPrinter printer(options);
    std::string error;
    if (!printer.Start(error)) {
        std::cerr << "quorlin-vprinter: " << error << "\n";
        return 1;
    }
    Announce(printer, options);
    ServeStdin(printer);

#ifdef QUORLIN_VPRINTER_GUI
    if (!headless) {
        QApplication app(argc, argv);
        // Ctrl+C and kill end the window's loop like closing it does.
        std::thread([&stopSignals] {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
        }).detach();
        quorlin::vprinter::PrinterWindow window(printer);
        window.show();
        const int rc = app.exec();
        printer.Stop();
        return rc;
    }
#endif
    int sig = 0;
    sigwait(&stopSignals, &sig);
    printer.Stop();
    return 0;
}
