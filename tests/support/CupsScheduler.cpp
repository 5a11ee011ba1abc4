#include "support/CupsScheduler.h"

#include "support/RunCtl.h"

#include <cups/cups.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorlin::test {
namespace fs = std::filesystem;
namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
// The generic PDF printer driver of Debian's cups-filters: its output is a PDF whose text
// pdftotext can read back.
constexpr const char* kPdfDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// The scheduler's files, with @DIR@ standing for its folder. No browsing, no web pages, no
// printcap outside the folder, and no authentication: only this test reaches its socket.
constexpr std::string_view kCupsFilesConf = R"(ServerRoot @DIR@
RequestRoot @DIR@/spool
TempDir @DIR@/spool/tmp
CacheDir @DIR@/cache
StateDir @DIR@/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog @DIR@/logs/access_log
ErrorLog @DIR@/logs/error_log
PageLog @DIR@/logs/page_log
FileDevice Yes
User lp
Group lp
SystemGroup root
)";

constexpr std::string_view kCupsdConf = R"(Listen @DIR@/cups.sock
Printcap @DIR@/printcap
Browsing No
BrowseLocalProtocols none
WebInterface No
LogLevel info
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";

std::string WithDir(std::string_view text, const fs::path& dir)
{
    std::string out(text);
    for (std::size_t at; (at = out.find("@DIR@")) != std::string::npos;)
        out.replace(at, 5, dir.string());
    return out;
}

void WriteConfig(const fs::path& dir)
{
    WriteFile(dir / "cups-files.conf", WithDir(kCupsFilesConf, dir));
    WriteFile(dir / "cupsd.conf", WithDir(kCupsdConf, dir));
    for (const char* sub : {"spool/tmp", "cache", "state", "logs", "out", "client", "home"})
        fs::create_directories(dir / sub);
}

bool Answers(const fs::path& socket)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

} // namespace

std::string CupsScheduler::WhyUnavailable()
{
    // CI runs as root; should it ever not, the tests fail there rather than skip unseen.
    const char* ci = std::getenv("CI");
    if (::geteuid() != 0 && !(ci && std::string_view(ci) == "true"))
        return "needs root: a private CUPS scheduler runs its filters as the user lp";
    return {};
}

// The client settings of libcups: the server's socket, no client.conf or lpoptions of the machine
// (CUPS_SERVERROOT) or the user (HOME), no default printer from LPDEST or PRINTER.
CupsScheduler::CupsScheduler()
    : m_socket(m_dir / "cups.sock"), m_server("CUPS_SERVER", m_socket.string()),
      m_serverRoot("CUPS_SERVERROOT", (m_dir / "client").string()), m_home("HOME", (m_dir / "home").string()),
      m_lpdest("LPDEST"), m_printer("PRINTER")
{
    cupsSetServer(nullptr); // forget a server this thread looked up before
    // Filters running as lp must reach the spool inside the folder.
    fs::permissions(m_dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    WriteConfig(m_dir.path());
    Start();
    WaitUntilAnswering();
}

CupsScheduler::~CupsScheduler()
{
    cupsSetServer(nullptr); // the next CUPS call reads the restored environment
}

void CupsScheduler::Start()
{
    if (::access(kCupsd, X_OK) != 0)
        throw std::runtime_error(std::string(kCupsd) + " is missing: install Debian's cups (scripts/install-deps.sh)");
    const std::string conf = (m_dir / "cupsd.conf").string(), files = (m_dir / "cups-files.conf").string();
    const std::string out = (m_dir / "logs/cupsd.out").string();
    m_cupsd.pid = ::fork();
    if (m_cupsd.pid == 0) {
        // The scheduler goes with the test, even when the test dies.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::execl(kCupsd, "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

void CupsScheduler::WaitUntilAnswering()
{
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (m_cupsd.pid < 0 || ::waitpid(m_cupsd.pid, &status, WNOHANG) == m_cupsd.pid) {
            m_cupsd.pid = -1;
            throw std::runtime_error("cupsd stopped at once:\n" + ReadFile(m_dir / "logs/cupsd.out") +
                                     ReadFile(m_dir / "logs/error_log"));
        }
        if (Answers(m_socket))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("cupsd does not answer:\n" + ReadFile(m_dir / "logs/error_log"));
}

CupsScheduler::Process::~Process()
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

void CupsScheduler::Admin(std::vector<std::string> args) const
{
    args.insert(args.begin(), kLpadmin);
    const CtlOutcome outcome = RunProgram(args);
    if (outcome.status != 0)
        throw std::runtime_error("lpadmin failed (" + std::to_string(outcome.status) + "): " + outcome.err);
}

fs::path CupsScheduler::AddQueue(const std::string& name)
{
    if (!fs::exists(kPdfDriver))
        throw std::runtime_error(std::string(kPdfDriver) + " is missing: install Debian's cups-filters");
    const fs::path file = m_dir / "out" / (name + ".pdf");
    Admin({"-p", name, "-E", "-v", "file://" + file.string(), "-P", kPdfDriver});
    return file;
}

void CupsScheduler::SetDefault(const std::string& name)
{
    Admin({"-d", name});
}

void CupsScheduler::RemoveQueue(const std::string& name)
{
    Admin({"-x", name});
}

std::vector<CupsScheduler::Job> CupsScheduler::Jobs() const
{
    cups_job_t* raw = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &raw, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::vector<Job> jobs;
    for (int i = 0; i < count; ++i)
        jobs.push_back({raw[i].id, raw[i].dest, raw[i].title, raw[i].state == IPP_JSTATE_COMPLETED,
                        raw[i].state >= IPP_JSTATE_CANCELED});
    cupsFreeJobs(count, raw);
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    return jobs;
}

int CupsScheduler::LastJobId() const
{
    const auto jobs = Jobs();
    return jobs.empty() ? 0 : jobs.back().id;
}

std::vector<CupsScheduler::Job> CupsScheduler::SettledJobsAfter(int lastId, std::chrono::seconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto jobs = Jobs();
        std::erase_if(jobs, [lastId](const Job& job) { return job.id <= lastId; });
        if (std::all_of(jobs.begin(), jobs.end(), [](const Job& job) { return job.settled; }) ||
            std::chrono::steady_clock::now() > until)
            return jobs;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::vector<std::vector<std::string>> PdfPageLines(const fs::path& pdf)
{
    const CtlOutcome outcome = RunProgram({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
    if (outcome.status != 0)
        throw std::runtime_error("pdftotext " + pdf.string() + " failed: " + outcome.err);
    // pdftotext ends every page with a form feed; a blank page stays as a page without lines.
    std::vector<std::vector<std::string>> pages;
    std::istringstream pageTexts(outcome.out);
    for (std::string pageText; std::getline(pageTexts, pageText, '\f');) {
        std::vector<std::string> lines;
        std::istringstream text(pageText);
        for (std::string line; std::getline(text, line);) {
            const auto first = line.find_first_not_of(" \t\r");
            if (first != std::string::npos)
                lines.push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
        }
        pages.push_back(std::move(lines));
    }
    return pages;
}

} // namespace quorlin::test
