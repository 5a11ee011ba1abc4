// The printer application as a process of its own, on 127.0.0.1 with a state folder of its own,
// its queues on virtual printers on loopback: jobs in, the printer's bytes and receipts out, and
// CUPS's own conformance tests against a queue of each driver.
#include "support/TempDir.h"

#include <cups/cups.h>
#include <cups/raster.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quorlin::printerapp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;

// A child process, killed and reaped when the object goes.
class Child {
public:
    Child() = default;
    // Starts `args` with stdout and stderr into `log`.
    Child(const std::vector<std::string>& args, const fs::path& log)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    Child(Child&& other) noexcept : m_pid(std::exchange(other.m_pid, -1)) {}
    Child& operator=(Child&& other) noexcept
    {
        Stop();
        m_pid = std::exchange(other.m_pid, -1);
        return *this;
    }
    ~Child() { Stop(); }
    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(100ms);
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    bool Running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = -1;
};

// Output and exit status of a shell command.
std::pair<std::string, int> Shell(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {out, -1};
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    for (const auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        if (done())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

int FreePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s);
    return ntohs(address.sin_port);
}

bool Accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

// A virtual printer on its own loopback address, its output in a folder.
class VirtualPrinter {
public:
    VirtualPrinter(const std::string& address, int paper, const fs::path& dir, std::vector<std::string> extra = {})
        : m_address(address), m_out(dir / ("vp-" + address)), m_control(m_out / "control")
    {
        fs::create_directories(m_out);
        std::vector<std::string> args{
            QUORLIN_VPRINTER_PROGRAM, "--headless", "--address",    address,     "--config-port",   "off", "--paper",
            std::to_string(paper),    "--out",      m_out.string(), "--control", m_control.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        m_process = Child(args, m_out / "log");
        EXPECT_TRUE(WaitFor([&] { return test::ReadFile(m_out / "log").find("ready") != std::string::npos; }, 10s))
            << test::ReadFile(m_out / "log");
    }
    std::string Uri() const { return "socket://" + m_address; }
    // The start-up line of a channel ("serial: /dev/pts/3" gives "/dev/pts/3").
    std::string Channel(const std::string& name) const
    {
        const std::string log = test::ReadFile(m_out / "log");
        const auto at = log.find(name + ": ");
        if (at == std::string::npos)
            return {};
        const auto start = at + name.size() + 2;
        return log.substr(start, log.find_first_of(" \n", start) - start);
    }
    std::string Raw(const std::string& channel) const { return test::ReadFile(m_out / ("raw-" + channel + ".bin")); }
    std::string Control(const std::string& line) const
    {
        return Shell("printf '%s\\n' '" + line + "' | socat - UNIX-CONNECT:" + m_control.string()).first;
    }
    std::string Raw() const { return test::ReadFile(m_out / "raw-raw.bin"); }
    // The decoded commands named `cmd`, or every one with the field `field` when cmd is empty.
    std::vector<nlohmann::json> Events(const std::string& cmd, const std::string& field = {}) const
    {
        std::vector<nlohmann::json> events;
        std::ifstream in(m_out / "events.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto e = nlohmann::json::parse(line, nullptr, false);
            if (!e.is_discarded() && (cmd.empty() ? e.contains(field) : e.value("cmd", "") == cmd))
                events.push_back(std::move(e));
        }
        return events;
    }
    std::vector<int> BandHeights() const
    {
        std::vector<int> heights;
        for (const auto& e : Events("GS v 0"))
            heights.push_back(e.value("height", 0));
        return heights;
    }

private:
    std::string m_address;
    fs::path m_out;
    fs::path m_control;
    Child m_process;
};

class PrinterApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_port = FreePort();
        m_server = Child({QUORLIN_PRINTER_APP, "server", "-o", "state-directory=" + (m_dir / "state").string(), "-o",
                          "server-port=" + std::to_string(m_port), "-o", "log-level=info"},
                         m_dir / "server.log");
        ASSERT_TRUE(WaitFor([&] { return Accepts(m_port); }, 10s)) << test::ReadFile(m_dir / "server.log");
    }
    void TearDown() override
    {
        m_server.Stop();
        if (HasFailure())
            std::cout << "--- server log ---\n" << test::ReadFile(m_dir / "server.log") << std::endl;
    }

    std::pair<std::string, int> App(const std::string& args) const
    {
        return Shell(std::string(QUORLIN_PRINTER_APP) + " " + args);
    }
    void AddPrinter(const std::string& name, const std::string& driver, const std::string& uri) const
    {
        const auto [out, status] = App("add -d " + name + " -m " + driver + " -v " + uri);
        ASSERT_EQ(status, 0) << out;
    }
    std::string PrinterUri(const std::string& name) const
    {
        return "ipp://127.0.0.1:" + std::to_string(m_port) + "/ipp/print/" + name;
    }

    // A request to the queue with the operation attributes every request has.
    ipp_t* NewRequest(ipp_op_t operation, const std::string& name) const
    {
        ipp_t* request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(name).c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "tester");
        return request;
    }

    // The request sent to the queue and answered.
    ipp_t* Request(ipp_t* request, const std::string& name, const fs::path& file = {}) const
    {
        http_t* http = httpConnect2("127.0.0.1", m_port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
        const std::string resource = "/ipp/print/" + name;
        ipp_t* response = file.empty() ? cupsDoRequest(http, request, resource.c_str())
                                       : cupsDoFileRequest(http, request, resource.c_str(), file.c_str());
        httpClose(http);
        return response;
    }

    int Submit(const std::string& name, const fs::path& file, const std::string& format) const
    {
        ipp_t* request = NewRequest(IPP_OP_PRINT_JOB, name);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format.c_str());
        ipp_t* response = Request(request, name, file);
        const int id = ippGetInteger(ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), 0);
        ippDelete(response);
        return id;
    }

    struct JobState {
        int state = 0;
        std::string message;
        std::string reasons;
    };
    JobState Job(const std::string& name, int id) const
    {
        ipp_t* request = NewRequest(IPP_OP_GET_JOB_ATTRIBUTES, name);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        ipp_t* response = Request(request, name);
        JobState job;
        job.state = ippGetInteger(ippFindAttribute(response, "job-state", IPP_TAG_ENUM), 0);
        if (ipp_attribute_t* m = ippFindAttribute(response, "job-state-message", IPP_TAG_TEXT))
            job.message = ippGetString(m, 0, nullptr);
        char reasons[1024] = "";
        ippAttributeString(ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD), reasons, sizeof reasons);
        job.reasons = reasons;
        ippDelete(response);
        return job;
    }
    JobState WaitJobEnd(const std::string& name, int id, std::chrono::milliseconds limit = 20s) const
    {
        JobState job;
        WaitFor([&] { return (job = Job(name, id)).state >= IPP_JSTATE_CANCELED; }, limit);
        return job;
    }

    // A printer attribute as text ("media-empty,media-low").
    std::string PrinterAttribute(const std::string& name, const char* attribute) const
    {
        ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, attribute);
        ipp_t* response = Request(request, name);
        char text[2048] = "";
        ippAttributeString(ippFindAttribute(response, attribute, IPP_TAG_ZERO), text, sizeof text);
        ippDelete(response);
        return text;
    }

    TempDir m_dir;
    int m_port = 0;
    Child m_server;
};

// A PWG raster file of `pages` pages of `width` x `height` dots at 203 dpi, one bit (1 = black) or
// sgray (0 = black), drawn by `black`; `writtenLines` at or above 0 ends the stream after that many
// lines of the first page, as a damaged or cut-off file does.
void WriteRaster(const fs::path& file, int width, int height, bool oneBit, const std::function<bool(int, int)>& black,
                 int pages = 1, int writtenLines = -1)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
    cups_page_header2_t header;
    pwg_media_t* media = pwgMediaForPWG("om_receipt-80_80x297mm");
    cupsRasterInitPWGHeader(&header, media, oneBit ? "black_1" : "sgray_8", 203, 203, "one-sided", nullptr);
    header.cupsWidth = static_cast<unsigned>(width);
    header.cupsHeight = static_cast<unsigned>(height);
    header.cupsBytesPerLine = oneBit ? static_cast<unsigned>((width + 7) / 8) : static_cast<unsigned>(width);
    header.PageSize[1] = static_cast<unsigned>(height * 72 / 203);
    header.cupsInteger[0] = static_cast<unsigned>(pages); // TotalPageCount
    std::vector<unsigned char> line(header.cupsBytesPerLine);
    for (int page = 0; page < pages; ++page) {
        cupsRasterWriteHeader2(raster, &header);
        for (int y = 0; y < height; ++y) {
            if (y == writtenLines)
                break;
            std::fill(line.begin(), line.end(), oneBit ? 0 : 255);
            for (int x = 0; x < width; ++x)
                if (black(x, y)) {
                    if (oneBit)
                        line[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
                    else
                        line[static_cast<std::size_t>(x)] = 0;
                }
            cupsRasterWritePixels(raster, line.data(), header.cupsBytesPerLine);
        }
    }
    cupsRasterClose(raster);
    ::close(fd);
}

// Content rows 20-59 and 200-209, blank between and after.
bool Receiptish(int x, int y)
{
    return ((y >= 20 && y < 60) || (y >= 200 && y < 210)) && (x / 4 + y / 4) % 2 == 0;
}

TEST_F(PrinterApp, RasterJobsComeOutWholeOnEachPaper)
{
    struct Case {
        const char* driver;
        int paper;
        int pageWidth;
        bool oneBit;
    };
    const Case cases[] = {{"receipt_80mm", 80, 639, true}, {"receipt_58mm", 58, 463, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        VirtualPrinter printer("127.0.41." + std::to_string(++n), c.paper, m_dir.path());
        const std::string queue = std::string("q") + c.driver;
        AddPrinter(queue, c.driver, printer.Uri());
        const fs::path file = m_dir / (queue + ".pwg");
        WriteRaster(file, c.pageWidth, 300, c.oneBit, Receiptish);
        const int id = Submit(queue, file, "image/pwg-raster");
        ASSERT_GT(id, 0) << cupsLastErrorString();
        const JobState job = WaitJobEnd(queue, id);
        EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
        EXPECT_EQ(printer.BandHeights(), (std::vector<int>{40, 10}));
        const auto feeds = printer.Events("ESC J");
        ASSERT_EQ(feeds.size(), 2u) << "the leading and the middle blank rows, never the end";
        EXPECT_EQ(feeds[0].value("dots", 0), 20);
        EXPECT_EQ(feeds[1].value("dots", 0), 140);
        const auto cuts = printer.Events("GS V");
        ASSERT_EQ(cuts.size(), 1u);
        EXPECT_EQ(cuts[0].value("cut", ""), "full");
    }
}

// Raw printer bytes reach the printer unchanged, whichever of the two raw formats they come as.
TEST_F(PrinterApp, RawJobsReachThePrinterByteForByte)
{
    VirtualPrinter printer("127.0.41.10", 80, m_dir.path());
    AddPrinter("raw", "receipt_80mm", printer.Uri());
    std::string receipt = "\x1B@\x1B"
                          "a\x01\x1D!\x11TOTAL 12.50\n\x1D!\x00";
    receipt += "\x1D(k\x04\x00\x31\x41\x32\x00\x1D(k\x03\x00\x31\x43\x06\x1D(k\x0A\x00\x31\x50\x30receipt\x1D(k"
               "\x03\x00\x31\x51\x30\n";
    receipt += std::string("\x00\x01\xFE\xFF\n", 5) + "\x1DV\x41\x10";
    int n = 0;
    for (const char* format : {"application/vnd.escpos", "application/octet-stream"}) {
        SCOPED_TRACE(format);
        const std::string marked = receipt + "job " + std::to_string(++n) + "\n";
        const fs::path file = m_dir / "raw.bin";
        test::WriteFile(file, marked);
        const int id = Submit("raw", file, format);
        ASSERT_GT(id, 0) << cupsLastErrorString();
        EXPECT_EQ(WaitJobEnd("raw", id).state, IPP_JSTATE_COMPLETED);
        EXPECT_NE(printer.Raw().find(marked), std::string::npos);
    }
}

// USB printer-class nodes and serial ports through the link, and the USB printers and serial
// ports the computer has in the devices list.
TEST_F(PrinterApp, UsbAndSerialDevices)
{
    const fs::path usbRoot = m_dir / "usb";
    VirtualPrinter printer("127.0.41.60", 80, m_dir.path(),
                           {"--raw-port", "off", "--serial", "--usb-root", usbRoot.string()});
    const std::string usbNode = printer.Channel("usb");
    const std::string serialNode = printer.Channel("serial");
    ASSERT_FALSE(usbNode.empty());
    ASSERT_FALSE(serialNode.empty());
    AddPrinter("usb", "receipt_80mm", "usblp://" + usbNode);
    AddPrinter("serial", "receipt_58mm", "serial://" + serialNode + "?baud=115200");
    for (const auto& [queue, channel] : {std::pair{"usb", "usb"}, std::pair{"serial", "serial"}}) {
        SCOPED_TRACE(queue);
        const std::string receipt = std::string("\x1B@through ") + queue + "\n\x1DV\x41\x10";
        test::WriteFile(m_dir / "raw.bin", receipt);
        const int id = Submit(queue, m_dir / "raw.bin", "application/vnd.escpos");
        ASSERT_GT(id, 0) << cupsLastErrorString();
        EXPECT_EQ(WaitJobEnd(queue, id).state, IPP_JSTATE_COMPLETED);
        // A serial line may still hold the end of the job when it completes.
        EXPECT_TRUE(WaitFor([&] { return printer.Raw(channel).find(receipt) != std::string::npos; }, 5s));
        EXPECT_NE(printer.Raw(channel).find("\x1Bv", 0), std::string::npos) << "the status was asked on it";
    }
    const std::string env =
        "QUORLIN_SYSFS_ROOT=" + (usbRoot / "sys").string() + " QUORLIN_DEV_ROOT=" + (usbRoot / "dev").string() + " ";
    const auto listed = Shell(env + QUORLIN_PRINTER_APP + " devices").first;
    EXPECT_NE(listed.find("usblp://" + (usbRoot / "dev/usb/lp0").string()), std::string::npos) << listed;
}

// The printer's conditions reach the queue within a few seconds, and a job that meets an empty
// printer waits and comes out whole once paper is loaded.
TEST_F(PrinterApp, StatusReachesTheQueueAndAJobWaitsForPaper)
{
    VirtualPrinter printer("127.0.41.20", 80, m_dir.path());
    AddPrinter("status", "receipt_80mm", printer.Uri());
    struct Case {
        const char* flag;
        const char* reason;
    };
    for (const Case c : {Case{"paper-out", "media-empty"}, Case{"paper-near-end", "media-low"},
                         Case{"cover-open", "cover-open"}, Case{"offline", "other"}}) {
        SCOPED_TRACE(c.flag);
        ASSERT_EQ(printer.Control(std::string("status ") + c.flag + " on"), "ok\n");
        EXPECT_TRUE(WaitFor(
            [&] { return PrinterAttribute("status", "printer-state-reasons").find(c.reason) != std::string::npos; },
            5s))
            << PrinterAttribute("status", "printer-state-reasons");
        ASSERT_EQ(printer.Control(std::string("status ") + c.flag + " off"), "ok\n");
        EXPECT_TRUE(WaitFor(
            [&] { return PrinterAttribute("status", "printer-state-reasons").find(c.reason) == std::string::npos; },
            5s));
    }

    ASSERT_EQ(printer.Control("status paper-out on"), "ok\n");
    EXPECT_TRUE(
        WaitFor([&] { return PrinterAttribute("status", "printer-supply").find("level=0;") != std::string::npos; }, 5s))
        << PrinterAttribute("status", "printer-supply");
    const fs::path file = m_dir / "wait.pwg";
    WriteRaster(file, 639, 300, true, Receiptish);
    // PAPPL takes PWG raster as it arrives, so the request stays open while the job waits.
    int id = 0;
    std::thread sender([&] { id = Submit("status", file, "image/pwg-raster"); });
    JobState waiting;
    EXPECT_TRUE(WaitFor(
        [&] {
            waiting = Job("status", 1);
            return waiting.message.find("paper-out") != std::string::npos;
        },
        5s))
        << waiting.message;
    EXPECT_EQ(waiting.state, IPP_JSTATE_PROCESSING);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(printer.BandHeights().empty()) << "nothing is sent to an empty printer";
    EXPECT_EQ(printer.Control("status paper-out off"), "ok\n");
    sender.join();
    EXPECT_EQ(id, 1) << cupsLastErrorString();
    EXPECT_EQ(WaitJobEnd("status", 1).state, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(printer.BandHeights(), (std::vector<int>{40, 10}));
}

// printer-darkness-configured becomes the density the printer stores, sent once when it changes
// and never with a job.
TEST_F(PrinterApp, DarknessIsStoredOnceWhenItChanges)
{
    VirtualPrinter printer("127.0.41.50", 80, m_dir.path());
    AddPrinter("dark", "receipt_80mm", printer.Uri());
    const auto densities = [&] {
        std::vector<int> values;
        for (const auto& e : printer.Events("", "density"))
            values.push_back(e.value("density", 0));
        return values;
    };
    // The queue asks the printer at most every two seconds, when a client asks the queue; an ask
    // sends what changed.
    const auto askTwice = [&] {
        for (int i = 0; i < 2; ++i) {
            std::this_thread::sleep_for(2100ms);
            PrinterAttribute("dark", "printer-state");
        }
    };
    askTwice();
    EXPECT_TRUE(densities().empty()) << "a new queue leaves the printer's own density alone";

    ipp_t* request = NewRequest(IPP_OP_SET_PRINTER_ATTRIBUTES, "dark");
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-darkness-configured", 100);
    ipp_t* response = Request(request, "dark");
    ASSERT_EQ(ippGetStatusCode(response), IPP_STATUS_OK) << cupsLastErrorString();
    ippDelete(response);
    askTwice();
    EXPECT_EQ(densities(), std::vector<int>{8});

    const fs::path file = m_dir / "dark.pwg";
    WriteRaster(file, 639, 300, true, Receiptish);
    EXPECT_EQ(WaitJobEnd("dark", Submit("dark", file, "image/pwg-raster")).state, IPP_JSTATE_COMPLETED);
    askTwice();
    EXPECT_EQ(densities(), std::vector<int>{8}) << "sent once";
}

// A damaged job ends with a reason, and the next one prints.
TEST_F(PrinterApp, BadInputEndsTheJobAndTheServerGoesOn)
{
    VirtualPrinter printer("127.0.41.30", 80, m_dir.path());
    AddPrinter("bad", "receipt_80mm", printer.Uri());
    const fs::path truncated = m_dir / "truncated.pwg";
    WriteRaster(
        truncated, 639, 3000, false, [](int x, int y) { return (x * 7 + y * 13) % 5 == 0; }, 1, 1500);
    // A page of a million lines in its header; the file holds only its start.
    const fs::path endless = m_dir / "endless.pwg";
    WriteRaster(
        endless, 639, 1000000, false, [](int x, int) { return x % 2 == 0; }, 1, 2000);
    for (const fs::path& file : {truncated, endless}) {
        SCOPED_TRACE(file.filename().string());
        const int id = Submit("bad", file, "image/pwg-raster");
        ASSERT_GT(id, 0);
        const JobState job = WaitJobEnd("bad", id);
        EXPECT_EQ(job.state, IPP_JSTATE_ABORTED) << job.message;
        EXPECT_FALSE(job.message.empty());
        std::cout << file.filename() << ": " << job.message << std::endl;
    }
    const fs::path good = m_dir / "good.pwg";
    WriteRaster(good, 639, 300, true, Receiptish);
    const int id = Submit("bad", good, "image/pwg-raster");
    EXPECT_EQ(WaitJobEnd("bad", id).state, IPP_JSTATE_COMPLETED);
    EXPECT_TRUE(m_server.Running());
}

// CUPS's IPP Everywhere conformance tests against a queue of each driver: none fails. The tests
// that print PWG raster samples need resolutions the printers do not have (150 to 720 dpi) and
// skip; the sample files only have to exist for the test file to load.
TEST_F(PrinterApp, IppEverywhereConformance)
{
    const fs::path suite = m_dir / "ipptool";
    fs::create_directories(suite);
    for (const char* name : {"ipp-1.1.test", "ipp-2.0.test", "ipp-everywhere.test"})
        fs::copy_file(fs::path("/usr/share/cups/ipptool") / name, suite / name);
    std::ifstream tests(suite / "ipp-everywhere.test");
    for (std::string line; std::getline(tests, line);) {
        std::istringstream words(line);
        std::string keyword, path;
        if (words >> keyword >> path && keyword == "FILE" && path.rfind("pwg-raster-samples", 0) == 0) {
            fs::create_directories((suite / path).parent_path());
            test::WriteFile(suite / path, "");
        }
    }
    // The document the basic print tests send: a small JPEG.
    ASSERT_EQ(Shell("convert -size 400x200 gradient:white-black " + (suite / "photo.jpg").string()).second, 0);
    VirtualPrinter printer58("127.0.41.40", 58, m_dir.path());
    VirtualPrinter printer80("127.0.41.41", 80, m_dir.path());
    AddPrinter("conf58", "receipt_58mm", printer58.Uri());
    AddPrinter("conf80", "receipt_80mm", printer80.Uri());
    // The server counts printer-up-time in whole seconds from its start, and the suite wants it
    // above 0: asked within the first second, a fresh server answers 0.
    std::this_thread::sleep_for(1100ms);
    for (const char* queue : {"conf58", "conf80"}) {
        SCOPED_TRACE(queue);
        const auto [out, status] = Shell("cd " + suite.string() + " && ipptool -V 2.0 -t -f photo.jpg " +
                                         PrinterUri(queue) + " ipp-everywhere.test");
        const auto count = [&](const std::string& word) {
            std::size_t n = 0;
            for (std::size_t at = out.find(word); at != std::string::npos; at = out.find(word, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(count("[FAIL]"), 0u) << out;
        EXPECT_GT(count("[PASS]"), 20u) << out;
        RecordProperty(std::string(queue) + "_passed", static_cast<int>(count("[PASS]")));
        RecordProperty(std::string(queue) + "_skipped", static_cast<int>(count("[SKIP]")));
        std::cout << queue << ": " << count("[PASS]") << " passed, " << count("[SKIP]") << " skipped, "
                  << count("[FAIL]") << " failed" << std::endl;
    }
}

} // namespace
} // namespace quorlin::printerapp
