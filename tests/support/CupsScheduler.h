#pragma once

#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorlin::test {

// A CUPS scheduler of the test's own: Debian's cupsd as a child process, with its configuration,
// spool, logs and socket in a temporary folder, so that the machine's own CUPS is never touched.
// While the object lives, every CUPS client of the process and of the programs it starts
// (libcups, Qt's printing, lpadmin) talks to it: CUPS_SERVER names its socket, and the user's
// and the machine's client settings (lpoptions, LPDEST, PRINTER) are kept out.
class CupsScheduler {
public:
    // Why no scheduler can run here, or empty. cupsd runs its filters as the user lp, which only
    // root can arrange; without root a test skips with this text, except in CI (CI=true).
    static std::string WhyUnavailable();

    // Starts cupsd and waits until it answers; throws std::runtime_error (with cupsd's log) when
    // it cannot, for example when Debian's cups package is missing.
    CupsScheduler();
    // Stops cupsd and gives the process its environment back.
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    // Adds (or redoes) a queue with the generic PDF printer driver whose device is a file: each
    // job's PDF replaces the file. Returns the file.
    std::filesystem::path AddQueue(const std::string& name);
    void SetDefault(const std::string& name);
    // Removes a queue; when it was the default, the scheduler then has no default printer.
    void RemoveQueue(const std::string& name);

    struct Job {
        int id = 0;
        std::string printer;
        std::string title;
        bool completed = false;
        bool settled = false; // completed, cancelled or aborted
    };
    // Every job the scheduler knows, oldest first.
    std::vector<Job> Jobs() const;
    // The jobs after `lastId`, once none of them is still pending or printing (or after
    // `timeout`, with what there is).
    std::vector<Job> SettledJobsAfter(int lastId, std::chrono::seconds timeout = std::chrono::seconds(30)) const;
    int LastJobId() const;

    const std::filesystem::path& Dir() const { return m_dir.path(); }

private:
    // The cupsd child: stopped (SIGTERM, then SIGKILL) when the object goes.
    struct Process {
        pid_t pid = -1;
        Process() = default;
        Process(const Process&) = delete;
        Process& operator=(const Process&) = delete;
        ~Process();
    };

    void Admin(std::vector<std::string> args) const;
    void Start();
    void WaitUntilAnswering();

    // Destroyed in reverse order: cupsd stops, the environment comes back, the folder goes. A
    // constructor that throws half-way undoes what it did the same way.
    TempDir m_dir;
    std::filesystem::path m_socket;
    ScopedEnv m_server, m_serverRoot, m_home, m_lpdest, m_printer;
    Process m_cupsd;
};

// The text of each page of a PDF file (as pdftotext reads it): the lines that are not blank,
// without their leading and trailing blanks.
std::vector<std::vector<std::string>> PdfPageLines(const std::filesystem::path& pdf);

} // namespace quorlin::test
