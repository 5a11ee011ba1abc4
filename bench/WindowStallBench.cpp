// How long the main window's event loop stands still while it sends: a 5 ms timer runs through
// each job and the longest gap between its ticks is the stall. Three jobs: Send to a printer that
// never answers (time-out 3 s, three attempts), 1000 repetitions to a serial printer that reads
// slowly, and a 50 MB file to the virtual printer. The figure to beat is 100 ms.
//
// Run from a build with the GUI: QT_QPA_PLATFORM=offscreen window_stall_bench
#include "VirtualPrinter.h"
#include "console/ConsoleState.h"
#include "link/PrinterJobs.h"
#include "ui/main/CTrellanDlg.h"
#include "ui/common/LinkRunner.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Port 9100 on a loopback address whose one-place queue is taken: no connection attempt is answered.
struct SilentPrinter {
    int listen = -1;
    int fillers[2] = {-1, -1};
    explicit SilentPrinter(const char* address)
    {
        listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(9100);
        ::inet_pton(AF_INET, address, &sa.sin_addr);
        ::bind(listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(listen, 0);
        for (int& f : fillers) {
            f = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(f, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        }
    }
    ~SilentPrinter()
    {
        for (int f : fillers)
            ::close(f);
        ::close(listen);
    }
};

// A serial printer on a pseudo-terminal that takes 4 KB a tenth of a second (about 40 KB/s).
struct SlowSerialPrinter {
    int master = -1;
    std::string path;
    std::atomic<bool> stop{false};
    std::thread reader;
    SlowSerialPrinter()
    {
        int slave = -1;
        char name[128] = {};
        ::openpty(&master, &slave, name, nullptr, nullptr);
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        ::close(slave);
        path = name;
        reader = std::thread([this] {
            char buffer[4096];
            while (!stop) {
                [[maybe_unused]] const ssize_t n = ::read(master, buffer, sizeof buffer);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~SlowSerialPrinter()
    {
        stop = true;
        ::close(master);
        reader.join();
    }
};

// Runs `start` and keeps the event loop going until the window's runner is idle; the longest
// gap between two ticks of a 5 ms timer, and the wall time.
std::pair<qint64, qint64> Measure(CTrellanDlg& window, const std::function<void()>& start)
{
    QElapsedTimer since;
    QElapsedTimer wall;
    qint64 longest = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
    since.start();
    wall.start();
    probe.start();
    start();
    while (window.runner()->busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    probe.stop();
    return {longest, wall.elapsed()};
}

void WriteIni(const fs::path& dir, const std::string& text)
{
    std::ofstream(dir / "Printer.ini") << "[Language Select]\nLanguage=0\n" << text;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path dir = fs::temp_directory_path() / ("quorlin-stall-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("QUORLIN_CONFIG_DIR", dir.c_str(), 1);
    ::setenv("QUORLIN_LOG_DIR", (dir / "logs").c_str(), 1);
    QApplication app(argc, argv);
    std::printf("%-52s %12s %10s\n", "job", "stall (ms)", "took (ms)");
    const auto report = [](const char* job, std::pair<qint64, qint64> figures) {
        std::printf("%-52s %12lld %10lld\n", job, static_cast<long long>(figures.first),
                    static_cast<long long>(figures.second));
    };

    {
        const SilentPrinter off("127.0.63.1");
        WriteIni(dir, "[Printer Set]\nPort Select=3\n[Printer Address]\nIP=127.0.63.1\n");
        CTrellanDlg window;
        quorlin::PortConfig config;
        config.printerAddress = *quorlin::ParseIpv4("127.0.63.1");
        config.connectTimeout = std::chrono::seconds(3);
        // The time-out is the port settings dialog's: the job sets it with the address.
        report("Send, printer never answers (time-out 3 s)", Measure(window, [&] {
                   window.runner()->start([config](quorlin::JobControl& control) {
                       quorlin::Link().Configure(config);
                       return quorlin::jobs::SendFixed("x")(control);
                   });
               }));
    }
    {
        SlowSerialPrinter serial;
        WriteIni(dir, "[Printer Set]\nPort Select=1\n[Port Name]\nCom Name=" + serial.path + "\n");
        CTrellanDlg window;
        window.findChild<QPlainTextEdit*>(QStringLiteral("composer"))->setPlainText(QString(100, QLatin1Char('r')));
        window.findChild<QLineEdit*>(QStringLiteral("count"))->setText(QStringLiteral("1000"));
        report("Send, 1000 repetitions to a slow serial printer", Measure(window, [&] {
                   window.findChild<QPushButton*>(QStringLiteral("send"))->click();
               }));
    }
    {
        quorlin::vprinter::Options options;
        options.address = "127.0.63.2";
        options.configPort = -1;
        quorlin::vprinter::VirtualPrinter printer(options);
        std::string error;
        if (!printer.Start(error)) {
            std::fprintf(stderr, "virtual printer: %s\n", error.c_str());
            return 1;
        }
        const fs::path file = dir / "50mb.bin";
        std::ofstream{file}.close();
        fs::resize_file(file, 50u << 20); // zero bytes: the printer draws nothing
        WriteIni(dir, "[Printer Set]\nPort Select=3\n[Printer Address]\nIP=127.0.63.2\n");
        CTrellanDlg window;
        std::string why;
        auto source = quorlin::jobs::OpenFileForSending(file, why);
        report("50 MB file to the virtual printer", Measure(window, [&] {
                   window.runner()->start(quorlin::jobs::SendFile(source));
               }));
    }
    fs::remove_all(dir);
    return 0;
}
