#include "VirtualPrinter.h"

#include "Font.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace quorlin::vprinter {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

constexpr std::size_t kKeptReceipts = 20;
// Dots of the kept receipts together (a byte each), beyond the newest one: long receipts push
// older ones out sooner.
constexpr std::size_t kKeptReceiptDots = std::size_t{24} << 20;
constexpr std::size_t kKeptEvents = 500;
// A sender quiet for this long has finished its block (decides look-ahead commands).
constexpr auto kIdle = std::chrono::milliseconds(150);

std::string Errno(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

void WriteText(const fs::path& file, const std::string& text)
{
    std::ofstream(file) << text;
}

struct StatusFlagName {
    const char* name;
    bool StatusFlags::*flag;
};
constexpr StatusFlagName kFlags[] = {
    {"paper-out", &StatusFlags::paperOut},
    {"paper-near-end", &StatusFlags::paperNearEnd},
    {"cover-open", &StatusFlags::coverOpen},
    {"drawer-open", &StatusFlags::drawerOpen},
    {"offline", &StatusFlags::offline},
    {"feed-button", &StatusFlags::feedButton},
    {"recoverable-error", &StatusFlags::recoverableError},
    {"unrecoverable-error", &StatusFlags::unrecoverableError},
    {"cutter-error", &StatusFlags::cutterError},
};

std::array<std::uint8_t, 4> Octets(const json& dotted)
{
    std::array<std::uint8_t, 4> out{};
    in_addr a{};
    if (dotted.is_string() && ::inet_pton(AF_INET, dotted.get<std::string>().c_str(), &a) == 1)
        std::memcpy(out.data(), &a, 4);
    return out;
}

std::string Dotted(const std::uint8_t* p)
{
    return std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." + std::to_string(p[3]);
}

} // namespace

VirtualPrinter::Fd& VirtualPrinter::Fd::operator=(Fd&& o) noexcept
{
    if (this != &o) {
        Reset();
        fd = o.fd;
        o.fd = -1;
    }
    return *this;
}

VirtualPrinter::Fd::~Fd()
{
    Reset();
}

void VirtualPrinter::Fd::Reset()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

enum class Kind { Tcp, Pty, Fifo, Control };

struct VirtualPrinter::Connection {
    Fd fd;
    Kind kind;
    std::string channel;
    std::unique_ptr<Interpreter> interpreter;
    std::deque<PendingReply> replies;
    std::optional<Clock::time_point> idleDue;
    Fd keepAlive; // our own handle on a pty's slave side
    std::string controlLine;
    long received = 0;
    bool closed = false;
    bool hangUp = false; // a fault asked to hang up the line
};

VirtualPrinter::VirtualPrinter(Options options)
    : m_options(std::move(options)), m_printer(m_options.paperDots), m_lock(m_printer.Lock())
{
    m_printer.SetEventSink([this](const json& e) { OnEvent(e); });
    m_printer.SetReceiptSink([this](const Receipt& r) { OnReceipt(r); });
    m_printer.SetStateSink([this] { WriteState(); });
    if (m_options.profile)
        m_printer.Profile() = *m_options.profile;
    m_printer.Stored()["network"]["ip"] = m_options.address;
    char mac[20];
    const auto m = Mac();
    std::snprintf(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    m_printer.Stored()["network"]["mac"] = mac;
}

VirtualPrinter::~VirtualPrinter()
{
    Stop();
}

const char* VirtualPrinter::HelpText()
{
    return "status FLAG on|off   FLAG: paper-out paper-near-end cover-open drawer-open offline feed-button\n"
           "                     recoverable-error unrecoverable-error cutter-error\n"
           "status bytes HH ...  answer ESC v with these bytes (1 to 20) until status clear\n"
           "status clear         all conditions off\n"
           "status               the four ESC v status bytes\n"
           "fault silent on|off  stop answering status requests\n"
           "fault silent N       withhold the next N answers\n"
           "fault refuse on|off  refuse TCP connections (listening sockets closed)\n"
           "fault slow MS        answer status requests after MS milliseconds (0: at once)\n"
           "fault reset BYTES    reset the next TCP connection once BYTES have arrived on it\n"
           "usb plug|unplug      present or remove the USB printer in the fake trees\n"
           "usb drop             remove it while in use (open handles fail)\n"
           "firmware             the firmware upgrade's answers and faults\n"
           "firmware identity ask|skip  ask for the identity block or not (default skip)\n"
           "firmware model TEXT  the model reply's entries (default FW:2.1,*P80:V1; 58 mm *P58:V1)\n"
           "firmware wrong STEP  answer STEP wrongly; STEP: type identity length model start check\n"
           "firmware silent STEP do not answer STEP\n"
           "firmware drop BYTES  hang up the line once BYTES of firmware data came (once)\n"
           "firmware clear       no firmware faults\n"
           "queue-ticket         print the next queue ticket from the stored template\n"
           "flush                end the paper in the printer as a receipt\n"
           "state                the printer's state as JSON\n"
           "help                 this text\n";
}

std::optional<std::array<std::uint8_t, 6>> VirtualPrinter::ParseMac(const std::string& text)
{
    std::array<std::uint8_t, 6> mac{};
    if (text.size() != 17)
        return std::nullopt;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const std::size_t at = i * 3;
        if (i > 0 && text[at - 1] != '-' && text[at - 1] != ':')
            return std::nullopt;
        if (!std::isxdigit(static_cast<unsigned char>(text[at])) ||
            !std::isxdigit(static_cast<unsigned char>(text[at + 1])))
            return std::nullopt;
        mac[i] = static_cast<std::uint8_t>(std::stoi(text.substr(at, 2), nullptr, 16));
    }
    return mac;
}

// The given MAC, or a locally administered one made from the printer's own address, which is
// unique per printer on one computer.
std::array<std::uint8_t, 6> VirtualPrinter::Mac() const
{
    if (m_options.mac)
        return *m_options.mac;
    const auto self = Octets(json(m_options.address));
    return {0x02, 0x51, self[0], self[1], self[2], self[3]};
}

bool VirtualPrinter::Start(std::string& error)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = Errno("pipe");
        return false;
    }
    m_wakeRead = Fd(pipeFds[0]);
    m_wakeWrite = Fd(pipeFds[1]);
    if (!m_options.outDir.empty()) {
        std::error_code ec;
        fs::create_directories(m_options.outDir, ec);
        m_eventsFile.open(m_options.outDir / "events.jsonl", std::ios::app);
        if (!m_eventsFile) {
            error = "cannot write " + (m_options.outDir / "events.jsonl").string();
            return false;
        }
    }
    std::lock_guard lock(m_lock);
    m_rawPort = m_options.rawPort;
    m_configPort = m_options.configPort;
    if (m_options.rawPort >= 0 && !OpenListener(m_rawListener, m_rawPort, error))
        return false;
    if (m_options.configPort >= 0 && !OpenListener(m_configListener, m_configPort, error))
        return false;
    if (m_options.searchPort >= 0 && !OpenSearch(error))
        return false;
    if (m_options.serial && !OpenSerial(error))
        return false;
    if (!m_options.parallel.empty() && !OpenParallel(error))
        return false;
    if (!m_options.usbRoot.empty()) {
        if (!OpenPty(m_usbMaster, m_usbSlave, m_usbPtyPath, error) || !PlugUsb(error))
            return false;
    }
    if (!m_options.controlSocket.empty()) {
        std::error_code ec;
        fs::remove(m_options.controlSocket, ec);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (m_options.controlSocket.string().size() >= sizeof addr.sun_path) {
            error = "control socket path too long";
            return false;
        }
        std::strcpy(addr.sun_path, m_options.controlSocket.c_str());
        m_controlListener = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (::bind(m_controlListener.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_controlListener.fd, 4) != 0) {
            error = Errno("control socket " + m_options.controlSocket.string());
            return false;
        }
    }
    for (auto& c : m_connections)
        if (!c->interpreter)
            Attach(*c);
    WriteState();
    (void)Font::Default(); // read the glyphs now rather than during the first print
    m_running = true;
    m_thread = std::thread([this] { Loop(); });
    return true;
}

bool VirtualPrinter::OpenSerial(std::string& error)
{
    auto c = std::make_unique<Connection>();
    // Our own slave handle keeps the line up between the client's opens.
    if (!OpenPty(c->fd, c->keepAlive, m_serialPath, error))
        return false;
    c->kind = Kind::Pty;
    c->channel = "serial";
    Attach(*c);
    m_connections.push_back(std::move(c));
    if (!m_options.outDir.empty()) {
        std::error_code ec;
        fs::remove(m_options.outDir / "serial", ec);
        fs::create_symlink(m_serialPath, m_options.outDir / "serial", ec);
    }
    return true;
}

bool VirtualPrinter::OpenParallel(std::string& error)
{
    std::error_code ec;
    fs::remove(m_options.parallel, ec);
    if (::mkfifo(m_options.parallel.c_str(), 0660) != 0) {
        error = Errno("mkfifo " + m_options.parallel.string());
        return false;
    }
    // Read-write, so that the FIFO never reports end-of-file between writers.
    auto c = std::make_unique<Connection>();
    c->fd = Fd(::open(m_options.parallel.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    c->kind = Kind::Fifo;
    c->channel = "parallel";
    Attach(*c);
    m_connections.push_back(std::move(c));
    return true;
}

void VirtualPrinter::Stop()
{
    if (!m_running.exchange(false))
        return;
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_lock);
    m_connections.clear();
    UnplugUsb(true);
    m_printer.Flush();
    if (!m_options.controlSocket.empty()) {
        std::error_code ec;
        fs::remove(m_options.controlSocket, ec);
    }
}

namespace {
constexpr int kReceiveBuffer = 16 * 1024;
} // namespace

bool VirtualPrinter::OpenListener(Fd& fd, int& port, std::string& error)
{
    fd = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int one = 1;
    ::setsockopt(fd.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A printer's receive buffer is small: what it has not read, it does not acknowledge for
    // long, so a sender that waits for acknowledgement learns when it stops reading.
    const int receiveBuffer = kReceiveBuffer;
    ::setsockopt(fd.fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, m_options.address.c_str(), &addr.sin_addr) != 1) {
        error = "not an IPv4 address: " + m_options.address;
        return false;
    }
    if (::bind(fd.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd.fd, 16) != 0) {
        error = Errno("cannot listen on " + m_options.address + ":" + std::to_string(port));
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd.fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return true;
}

bool VirtualPrinter::OpenPty(Fd& master, Fd& slave, std::string& path, std::string& error)
{
    master = Fd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (master.fd < 0 || ::grantpt(master.fd) != 0 || ::unlockpt(master.fd) != 0) {
        error = Errno("pseudo-terminal");
        return false;
    }
    path = ::ptsname(master.fd);
    slave = Fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (slave.fd < 0) {
        error = Errno("open " + path);
        return false;
    }
    termios tio{};
    ::tcgetattr(slave.fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave.fd, TCSANOW, &tio);
    return true;
}

std::string VirtualPrinter::SerialPath() const
{
    return m_serialPath;
}

std::string VirtualPrinter::UsbDevicePath() const
{
    return m_usbDevice.string();
}

bool VirtualPrinter::PlugUsb(std::string& error)
{
    if (m_usbPlugged)
        return true;
    const fs::path sys = SysfsRoot();
    const fs::path dev = DevRoot();
    std::error_code ec;
    int index = 0;
    while (fs::exists(sys / "class/usbmisc" / ("lp" + std::to_string(index)), ec) ||
           fs::is_symlink(dev / "usb" / ("lp" + std::to_string(index)), ec))
        ++index;
    const std::string lp = "lp" + std::to_string(index);
    const std::string port = "1-" + std::to_string(index + 1);
    const fs::path usbDevice = sys / "devices/pci0000:00/0000:00:14.0/usb1" / port;
    const fs::path iface = usbDevice / (port + ":1.0");
    const fs::path node = iface / "usbmisc" / lp;
    fs::create_directories(node, ec);
    fs::create_directories(sys / "class/usbmisc", ec);
    fs::create_directories(dev / "usb", ec);
    if (ec) {
        error = "cannot build the USB tree under " + m_options.usbRoot.string() + ": " + ec.message();
        return false;
    }
    WriteText(usbDevice / "idVendor", "0416\n");
    WriteText(usbDevice / "idProduct", "5011\n");
    WriteText(usbDevice / "manufacturer", "Quorlin\n");
    WriteText(usbDevice / "product", "Virtual Receipt Printer\n");
    WriteText(usbDevice / "serial", "VP" + std::to_string(index + 1) + "\n");
    WriteText(iface / "bInterfaceClass", "07\n");
    WriteText(iface / "bInterfaceSubClass", "01\n");
    WriteText(iface / "bInterfaceProtocol", "02\n");
    WriteText(node / "dev", "180:" + std::to_string(index) + "\n");
    WriteText(node / "uevent", "MAJOR=180\nMINOR=" + std::to_string(index) + "\nDEVNAME=usb/" + lp + "\n");
    fs::create_symlink("../../../" + port + ":1.0", node / "device", ec);
    fs::create_directory_symlink(fs::relative(node, sys / "class/usbmisc"), sys / "class/usbmisc" / lp, ec);
    fs::create_symlink(m_usbPtyPath, dev / "usb" / lp, ec);
    if (ec) {
        error = "cannot link the USB device: " + ec.message();
        return false;
    }
    m_usbDevice = dev / "usb" / lp;
    m_usbClassLink = sys / "class/usbmisc" / lp;
    m_usbDeviceDir = usbDevice;
    m_usbPlugged = true;
    auto c = std::make_unique<Connection>();
    c->fd = Fd(::dup(m_usbMaster.fd));
    c->kind = Kind::Pty;
    c->channel = "usb";
    Attach(*c);
    m_connections.push_back(std::move(c));
    return true;
}

void VirtualPrinter::UnplugUsb(bool drop)
{
    if (!m_usbPlugged)
        return;
    std::error_code ec;
    fs::remove(m_usbDevice, ec);
    fs::remove(m_usbClassLink, ec);
    fs::remove_all(m_usbDeviceDir, ec);
    m_usbPlugged = false;
    for (auto& c : m_connections)
        if (c->channel == "usb") {
            c->closed = true;
            if (drop)
                c->fd.Reset();
        }
    if (drop) {
        // Hang up the line: handles the client still holds fail from now on.
        m_usbMaster.Reset();
        m_usbSlave.Reset();
        if (m_running) {
            std::string error;
            OpenPty(m_usbMaster, m_usbSlave, m_usbPtyPath, error);
        }
    }
}

void VirtualPrinter::Wake()
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(m_wakeWrite.fd, &c, 1);
}

void VirtualPrinter::Loop()
{
    while (m_running) {
        std::vector<pollfd> fds;
        std::vector<Connection*> owners;
        auto now = Clock::now();
        auto next = now + std::chrono::seconds(1);
        {
            std::lock_guard lock(m_lock);
            fds.push_back({m_wakeRead.fd, POLLIN, 0});
            owners.push_back(nullptr);
            for (Fd* l : {&m_rawListener, &m_configListener, &m_controlListener, &m_search})
                if (l->fd >= 0) {
                    fds.push_back({l->fd, POLLIN, 0});
                    owners.push_back(nullptr);
                }
            for (auto& c : m_connections) {
                short events = POLLIN;
                if (!c->replies.empty() && c->replies.front().due <= now)
                    events |= POLLOUT;
                fds.push_back({c->fd.fd, events, 0});
                owners.push_back(c.get());
                if (!c->replies.empty())
                    next = std::min(next, c->replies.front().due);
                if (c->idleDue)
                    next = std::min(next, *c->idleDue);
            }
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
        bool activity = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(wait, 0)) + 1) > 0;

        std::lock_guard lock(m_lock);
        char drain[64];
        while (::read(m_wakeRead.fd, drain, sizeof drain) > 0) {
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            if (!owners[i]) {
                if (fds[i].fd == m_rawListener.fd)
                    Accept(m_rawListener, "raw");
                else if (fds[i].fd == m_configListener.fd)
                    Accept(m_configListener, "config");
                else if (fds[i].fd == m_controlListener.fd)
                    Accept(m_controlListener, "control");
                else if (fds[i].fd == m_search.fd)
                    AnswerSearch();
                continue;
            }
            Connection& c = *owners[i];
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                ReadFrom(c);
            if (!c.closed && (fds[i].revents & POLLOUT))
                SendReplies(c);
        }
        now = Clock::now();
        for (auto& c : m_connections)
            if (c->idleDue && *c->idleDue <= now && c->interpreter) {
                c->idleDue.reset();
                c->interpreter->EndOfData();
                activity = true;
            }
        // A condition switched by a control command or by another channel's job reaches every
        // channel whose program asked for automatic status.
        for (auto& c : m_connections)
            if (c->interpreter && !c->closed)
                c->interpreter->CheckAutoStatus();
        std::erase_if(m_connections, [](const auto& c) { return c->closed; });
        if (activity)
            Notify();
        ++m_turns;
        m_turned.notify_all();
    }
}

void VirtualPrinter::Attach(Connection& c)
{
    c.interpreter = std::make_unique<Interpreter>(m_printer, c.channel, [this, conn = &c](auto bytes) {
        if (m_silent || m_silentReplies > 0) {
            if (m_silentReplies > 0)
                --m_silentReplies;
            m_printer.Event({{"ch", conn->channel}, {"cmd", "fault"}, {"fault", "reply withheld (silent)"}});
            return;
        }
        conn->replies.push_back({Clock::now() + std::chrono::milliseconds(m_slowMs), std::move(bytes)});
    });
    c.interpreter->SetHangUp([conn = &c] { conn->hangUp = true; });
}

bool VirtualPrinter::OpenSearch(std::string& error)
{
    // Any address, so that a search broadcast on the printer's segment is heard too; several
    // printers on one host share the port.
    m_search = Fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int one = 1;
    ::setsockopt(m_search.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(m_options.searchPort));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_search.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = Errno("cannot bind UDP port " + std::to_string(m_options.searchPort));
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_search.fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_searchPort = ntohs(addr.sin_port);
    return true;
}

void VirtualPrinter::AnswerSearch()
{
    std::uint8_t buf[512];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = ::recvfrom(m_search.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n <= 0)
        return;
    const auto size = static_cast<std::size_t>(n);
    Record("udp", buf, size);
    const std::span<const std::uint8_t> packet(buf, size);
    auto& net = m_printer.Stored()["network"];
    const auto mac = Mac();
    auto startsWith = [&](const char* head) {
        return size >= std::strlen(head) && std::memcmp(buf, head, std::strlen(head)) == 0;
    };
    if (size == 10 && startsWith("KD0001FIND")) {
        std::vector<std::uint8_t> reply(34, 0);
        std::memcpy(reply.data(), "KD0001FOUND", 11);
        std::memcpy(&reply[11], mac.data(), 6);
        for (const auto& [offset, key] : {std::pair{19, "ip"}, {23, "mask"}, {27, "gateway"}}) {
            const auto o = Octets(net[key]);
            std::memcpy(&reply[static_cast<std::size_t>(offset)], o.data(), 4);
        }
        // The port a set request stored; until then the one it prints on.
        const int port = net.value("port", m_rawPort >= 0 ? m_rawPort : 9100);
        reply[31] = static_cast<std::uint8_t>(port & 0xFF);
        reply[32] = static_cast<std::uint8_t>(port >> 8);
        reply[33] = net.value("dhcp", false) ? 1 : 0;
        ::sendto(m_search.fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
        m_printer.Event({{"ch", "udp"}, {"cmd", "search"}, {"hex", HexBytes(packet)}, {"reply", HexBytes(reply)}});
        return;
    }
    if (size == 33 && startsWith("KD0001SAVE")) {
        if (std::memcmp(&buf[10], mac.data(), 6) != 0) {
            m_printer.Event(
                {{"ch", "udp"}, {"cmd", "address set"}, {"hex", HexBytes(packet)}, {"note", "for another printer"}});
            return;
        }
        net["ip"] = Dotted(&buf[18]);
        net["mask"] = Dotted(&buf[22]);
        net["gateway"] = Dotted(&buf[26]);
        net["port"] = buf[30] | buf[31] << 8;
        net["dhcp"] = buf[32] == 1;
        m_printer.Event({{"ch", "udp"}, {"cmd", "address set"}, {"hex", HexBytes(packet)}, {"network", net}});
        m_printer.StateChanged();
        return;
    }
    m_printer.Event({{"ch", "udp"}, {"cmd", "unknown datagram"}, {"hex", HexBytes(packet)}});
}

void VirtualPrinter::Accept(Fd& listener, const std::string& channel)
{
    Fd fd(::accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (fd.fd < 0)
        return;
    auto c = std::make_unique<Connection>();
    c->fd = std::move(fd);
    c->channel = channel;
    c->kind = channel == "control" ? Kind::Control : Kind::Tcp;
    if (c->kind == Kind::Tcp) {
        Attach(*c);
        m_printer.Event({{"ch", channel}, {"cmd", "connected"}});
    }
    m_connections.push_back(std::move(c));
}

void VirtualPrinter::ReadFrom(Connection& c)
{
    if (c.fd.fd < 0)
        return;
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(c.fd.fd, buf, sizeof buf);
        if (n > 0) {
            if (c.kind == Kind::Control) {
                c.controlLine.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
                std::size_t eol;
                while ((eol = c.controlLine.find('\n')) != std::string::npos) {
                    std::string answer = ControlLocked(c.controlLine.substr(0, eol)) + "\n";
                    c.controlLine.erase(0, eol + 1);
                    c.replies.push_back({Clock::now(), {answer.begin(), answer.end()}});
                }
                continue;
            }
            std::size_t take = static_cast<std::size_t>(n);
            bool reset = false;
            if (c.kind == Kind::Tcp && m_resetAfter >= 0 && c.received + static_cast<long>(take) >= m_resetAfter) {
                take = static_cast<std::size_t>(std::max(0L, m_resetAfter - c.received));
                reset = true;
            }
            c.received += static_cast<long>(take);
            Record(c.channel, buf, take);
            c.interpreter->Feed(std::span(buf, take));
            c.idleDue = Clock::now() + kIdle;
            if (reset) {
                m_resetAfter = -1;
                m_printer.Event({{"ch", c.channel}, {"cmd", "fault"}, {"fault", "connection reset mid-block"}});
                ResetTcp(c);
                return;
            }
            if (c.hangUp) {
                HangUp(c);
                return;
            }
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // A pty reports EIO while no client holds it open; that is no reason to go away.
            if (c.kind == Kind::Tcp || c.kind == Kind::Control) {
                if (c.interpreter) {
                    c.interpreter->EndOfData();
                    c.interpreter->Reset();
                    m_printer.Event({{"ch", c.channel}, {"cmd", "disconnected"}});
                }
                // A control client that sent its command and closed its side still gets the answer.
                if (c.kind == Kind::Control)
                    SendReplies(c);
                c.closed = true;
            }
        }
        return;
    }
}

void VirtualPrinter::ResetTcp(Connection& c)
{
    const linger hard{1, 0};
    ::setsockopt(c.fd.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    c.interpreter->Reset();
    c.closed = true;
}

void VirtualPrinter::HangUp(Connection& c)
{
    m_printer.Event({{"ch", c.channel}, {"cmd", "fault"}, {"fault", "line hung up"}});
    std::string error;
    if (c.kind == Kind::Tcp) {
        ResetTcp(c);
    } else if (c.channel == "usb") {
        UnplugUsb(true); // as if the cable were pulled; "usb plug" brings the printer back
    } else {
        // Closing our end fails the client's handle; the port comes back as a fresh line.
        c.closed = true;
        c.fd.Reset();
        c.keepAlive.Reset();
        const bool reopened = c.kind == Kind::Fifo ? OpenParallel(error) : OpenSerial(error);
        if (!reopened)
            m_printer.Event({{"ch", c.channel}, {"cmd", "fault"}, {"error", error}});
        else if (c.kind == Kind::Pty)
            m_printer.Event({{"ch", c.channel}, {"cmd", "serial port"}, {"path", m_serialPath}});
    }
}

void VirtualPrinter::SendReplies(Connection& c)
{
    const auto now = Clock::now();
    while (!c.replies.empty() && c.replies.front().due <= now) {
        auto& r = c.replies.front();
        if (c.kind == Kind::Fifo) {
            c.replies.pop_front(); // nothing travels back on a parallel port
            continue;
        }
        const ssize_t n = ::write(c.fd.fd, r.bytes.data(), r.bytes.size());
        if (n < 0)
            return;
        r.bytes.erase(r.bytes.begin(), r.bytes.begin() + n);
        if (!r.bytes.empty())
            return;
        c.replies.pop_front();
    }
}

void VirtualPrinter::Record(const std::string& channel, const std::uint8_t* data, std::size_t length)
{
    if (m_options.outDir.empty() || length == 0)
        return;
    auto& file = m_rawFiles[channel];
    if (!file.is_open())
        file.open(m_options.outDir / ("raw-" + channel + ".bin"), std::ios::binary | std::ios::app);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    file.flush();
}

void VirtualPrinter::OnEvent(const json& event)
{
    json e = event;
    e["seq"] = ++m_eventSeq;
    if (m_eventsFile.is_open()) {
        m_eventsFile << e.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
        m_eventsFile.flush();
    }
    m_events.push_back(std::move(e));
    if (m_events.size() > kKeptEvents)
        m_events.pop_front();
}

void VirtualPrinter::OnReceipt(const Receipt& receipt)
{
    if (!m_options.outDir.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "receipt-%04d.png", receipt.number);
        std::string error;
        if (!WritePng(receipt.image, m_options.outDir / name, &error))
            m_printer.Event({{"cmd", "output"}, {"error", error}});
    }
    m_printer.Event(
        {{"cmd", "receipt"}, {"number", receipt.number}, {"ending", receipt.ending}, {"height", receipt.image.height}});
    m_receipts.push_back(receipt);
    std::size_t dots = 0;
    for (const Receipt& r : m_receipts)
        dots += r.image.dots.size();
    while (m_receipts.size() > kKeptReceipts || (m_receipts.size() > 1 && dots > kKeptReceiptDots)) {
        dots -= m_receipts.front().image.dots.size();
        m_receipts.pop_front();
    }
}

void VirtualPrinter::WriteState()
{
    if (m_options.outDir.empty())
        return;
    const fs::path tmp = m_options.outDir / "state.json.tmp";
    std::ofstream(tmp) << m_printer.StateJson().dump(2, ' ', false, json::error_handler_t::replace) << '\n';
    std::error_code ec;
    fs::rename(tmp, m_options.outDir / "state.json", ec);
}

void VirtualPrinter::Notify()
{
    if (m_listener)
        m_listener();
}

void VirtualPrinter::SetChangeListener(std::function<void()> listener)
{
    std::lock_guard lock(m_lock);
    m_listener = std::move(listener);
}

std::string VirtualPrinter::Control(const std::string& line)
{
    std::unique_lock lock(m_lock);
    std::string answer = ControlLocked(line);
    // Wait for the I/O thread to come round once: a poll still running holds on to handles
    // that the command closed (a dropped USB line stays up until then).
    const auto turn = m_turns;
    Wake();
    m_turned.wait_for(lock, std::chrono::seconds(2), [&] { return m_turns != turn || !m_running; });
    return answer;
}

std::string VirtualPrinter::ControlLocked(const std::string& line)
{
    std::istringstream words(line);
    std::string verb, what, value;
    words >> verb >> what >> value;
    auto onOff = [&](bool& flag) {
        if (value != "on" && value != "off")
            return std::string("error: say on or off");
        flag = value == "on";
        m_printer.Event({{"cmd", "control"}, {"line", line}});
        m_printer.StateChanged();
        return std::string("ok");
    };
    if (verb == "status") {
        if (what.empty()) {
            return HexBytes(m_printer.StatusBytes());
        }
        if (what == "bytes") {
            std::vector<std::uint8_t> bytes;
            std::istringstream hex(line.substr(line.find("bytes") + 5));
            for (std::string byte; hex >> byte;) {
                if (byte.size() > 2 ||
                    !std::all_of(byte.begin(), byte.end(), [](unsigned char c) { return std::isxdigit(c); }))
                    return "error: give hexadecimal bytes";
                bytes.push_back(static_cast<std::uint8_t>(std::stoi(byte, nullptr, 16)));
            }
            if (bytes.empty() || bytes.size() > Printer::kMaxStatusBytes)
                return "error: give 1 to " + std::to_string(Printer::kMaxStatusBytes) + " bytes";
            m_printer.SetStatusOverride(std::move(bytes));
            m_printer.Event({{"cmd", "control"}, {"line", line}});
            return "ok";
        }
        if (what == "clear") {
            m_printer.Status() = StatusFlags{};
            m_printer.SetStatusOverride({});
            m_printer.StateChanged();
            return "ok";
        }
        for (const auto& f : kFlags)
            if (what == f.name)
                return onOff(m_printer.Status().*(f.flag));
        return "error: unknown status flag " + what;
    }
    if (verb == "fault") {
        if (what == "silent" && (value == "on" || value == "off"))
            return onOff(m_silent);
        if (what == "refuse") {
            const std::string answer = onOff(m_refuse);
            std::string error;
            if (m_refuse) {
                m_rawListener.Reset();
                m_configListener.Reset();
            } else {
                if (m_rawPort >= 0 && m_rawListener.fd < 0 && !OpenListener(m_rawListener, m_rawPort, error))
                    return "error: " + error;
                if (m_configPort >= 0 && m_configListener.fd < 0 &&
                    !OpenListener(m_configListener, m_configPort, error))
                    return "error: " + error;
            }
            return answer;
        }
        if (what == "slow" || what == "reset" || what == "silent") {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 0)
                return "error: give a number";
            if (what == "slow")
                m_slowMs = static_cast<int>(std::min(n, 600000L));
            else if (what == "silent")
                m_silentReplies = n;
            else
                m_resetAfter = n;
            m_printer.Event({{"cmd", "control"}, {"line", line}});
            return "ok";
        }
        return "error: unknown fault " + what;
    }
    if (verb == "usb") {
        if (m_options.usbRoot.empty())
            return "error: no USB channel (start with --usb-root)";
        std::string error;
        if (what == "plug") {
            if (!PlugUsb(error))
                return "error: " + error;
        } else if (what == "unplug" || what == "drop") {
            UnplugUsb(what == "drop");
        } else {
            return "error: say plug, unplug or drop";
        }
        m_printer.Event({{"cmd", "control"}, {"line", line}});
        return "ok";
    }
    if (verb == "firmware") {
        const auto args = line.find("firmware") + std::string("firmware").size();
        std::string answer = UpgradeControl(m_printer.Upgrade(), line.substr(args));
        m_printer.Event({{"cmd", "control"}, {"line", line}});
        return answer;
    }
    if (verb == "queue-ticket")
        return PrintQueueTicket();
    if (verb == "flush") {
        m_printer.Flush();
        return "ok";
    }
    if (verb == "state")
        return m_printer.StateJson().dump(-1, ' ', false, json::error_handler_t::replace);
    if (verb == "help")
        return HelpText();
    return "error: unknown command (try help)";
}

std::string VirtualPrinter::PrintQueueTicket()
{
    auto& queue = m_printer.Stored()["queue"];
    if (!queue.value("enabled", false))
        return "error: queue tickets are switched off";
    // The stored template with the printer's own number and date in place of its placeholders.
    std::string ticket;
    std::istringstream hex(queue.value("template", ""));
    for (std::string byte; hex >> byte;)
        ticket += static_cast<char>(std::stoi(byte, nullptr, 16));
    const int number = queue.value("nextNumber", queue.value("firstNumber", 1));
    auto replace = [&ticket](const std::string& from, const std::string& to) {
        for (auto at = ticket.find(from); at != std::string::npos; at = ticket.find(from, at + to.size()))
            ticket.replace(at, from.size(), to);
    };
    replace("@cnt", std::to_string(number));
    replace("@date", queue.value("date", ""));
    Interpreter interpreter(m_printer, "queue", nullptr);
    const int copies = std::clamp(queue.value("copies", 1), 1, 9);
    for (int i = 0; i < copies; ++i) {
        interpreter.Feed(std::span(reinterpret_cast<const std::uint8_t*>(ticket.data()), ticket.size()));
        interpreter.EndOfData();
    }
    queue["nextNumber"] = number + 1;
    m_printer.StateChanged();
    return "ok: ticket " + std::to_string(number);
}

void VirtualPrinter::Inject(const std::string& channel, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(m_lock);
    Interpreter interpreter(m_printer, channel, nullptr);
    Record(channel, bytes.data(), bytes.size());
    interpreter.Feed(bytes);
    interpreter.EndOfData();
    Notify();
}

json VirtualPrinter::State()
{
    std::lock_guard lock(m_lock);
    return m_printer.StateJson();
}

std::vector<Receipt> VirtualPrinter::Receipts()
{
    std::lock_guard lock(m_lock);
    return {m_receipts.begin(), m_receipts.end()};
}

Bitmap VirtualPrinter::CurrentPaper()
{
    std::lock_guard lock(m_lock);
    return m_printer.CurrentPaper();
}

std::vector<Bitmap> VirtualPrinter::Logos()
{
    std::lock_guard lock(m_lock);
    return m_printer.Logos();
}

std::vector<json> VirtualPrinter::Events()
{
    std::lock_guard lock(m_lock);
    return {m_events.begin(), m_events.end()};
}

} // namespace quorlin::vprinter
