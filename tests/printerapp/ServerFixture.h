// The printer application as a process of its own for the tests: on 127.0.0.1 with a state folder
// of its own, its queues on virtual printers on loopback, and the helpers that send it jobs and
// read back what the printers received.
#pragma once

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
#include <iostream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quorlin::printerapp::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorlin::test::ReadFile;
using quorlin::test::TempDir;
using quorlin::test::WriteFile;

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
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Asks the process to end without waiting, so that several end together; Stop reaps it.
    void Terminate() const
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }
    bool Running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// Output and exit status of a shell command.
inline std::pair<std::string, int> Shell(const std::string& command)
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

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    for (const auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        if (done())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

inline int FreePort()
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

inline bool Accepts(int port)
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
    // Started and ready, unless `wait` is false: printers started together are then waited for
    // with Ready().
    VirtualPrinter(const std::string& address, int paper, const fs::path& dir, std::vector<std::string> extra = {},
                   bool wait = true)
        : m_address(address), m_out(dir / ("vp-" + address)), m_control(m_out / "control")
    {
        fs::create_directories(m_out);
        std::vector<std::string> args{
            QUORLIN_VPRINTER_PROGRAM, "--headless", "--address",    address,     "--config-port",   "off", "--paper",
            std::to_string(paper),    "--out",      m_out.string(), "--control", m_control.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        m_process = Child(args, m_out / "log");
        if (wait) {
            EXPECT_TRUE(Ready());
        }
    }
    ::testing::AssertionResult Ready() const
    {
        if (WaitFor([&] { return ReadFile(m_out / "log").find("ready") != std::string::npos; }, 10s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << ReadFile(m_out / "log");
    }
    void Terminate() const { m_process.Terminate(); }
    std::string Uri() const { return "socket://" + m_address; }
    // The start-up line of a channel ("serial: /dev/pts/3" gives "/dev/pts/3").
    std::string Channel(const std::string& name) const
    {
        const std::string log = ReadFile(m_out / "log");
        const auto at = log.find(name + ": ");
        if (at == std::string::npos)
            return {};
        const auto start = at + name.size() + 2;
        return log.substr(start, log.find_first_of(" \n", start) - start);
    }
    std::string Raw(const std::string& channel) const { return ReadFile(m_out / ("raw-" + channel + ".bin")); }
    std::string Control(const std::string& line) const
    {
        return Shell("printf '%s\\n' '" + line + "' | socat - UNIX-CONNECT:" + m_control.string()).first;
    }
    std::string Raw() const { return ReadFile(m_out / "raw-raw.bin"); }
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
    // Receipt `n` (from 1) as a PNG, once the printer has cut it off and written it whole.
    fs::path Receipt(std::size_t n, std::chrono::milliseconds limit = 20s) const
    {
        WaitFor([&] { return Events("receipt").size() >= n; }, limit);
        char name[32];
        std::snprintf(name, sizeof name, "receipt-%04zu.png", n);
        return m_out / name;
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
        ASSERT_TRUE(WaitFor([&] { return Accepts(m_port); }, 10s)) << ReadFile(m_dir / "server.log");
    }
    void TearDown() override
    {
        m_server.Stop();
        if (HasFailure())
            std::cout << "--- server log ---\n" << ReadFile(m_dir / "server.log") << std::endl;
    }

    // A sub-command to this test's server. Without -u it would go through the local socket, whose
    // path is the same for every server of the same user: with tests side by side, to another
    // test's server.
    std::pair<std::string, int> App(const std::string& args) const
    {
        return Shell(std::string(QUORLIN_PRINTER_APP) + " " + args + " -u ipp://127.0.0.1:" + std::to_string(m_port) +
                     "/ipp/system");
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

    void Cancel(const std::string& name, int id) const
    {
        ipp_t* request = NewRequest(IPP_OP_CANCEL_JOB, name);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        ippDelete(Request(request, name));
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
inline void WriteRaster(const fs::path& file, int width, int height, bool oneBit,
                        const std::function<bool(int, int)>& black, int pages = 1, int writtenLines = -1)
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
inline bool Receiptish(int x, int y)
{
    return ((y >= 20 && y < 60) || (y >= 200 && y < 210)) && (x / 4 + y / 4) % 2 == 0;
}

} // namespace quorlin::printerapp::test
