// Firmware files: their check, and the upgrade that carries one to the printer.
#include "cli/Command.h"
#include "cli/LinkOptions.h"
#include "firmware/UpgradeJob.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace quorlin::cli {
namespace {

namespace fw = quorlin::firmware;

std::string RefusalText(const fw::FirmwareRefusal& refusal)
{
    switch (refusal.problem) {
    case fw::LoadProblem::None:
        return std::string("not a valid firmware file: ") + fw::DescribeCheckFailure(refusal.failure);
    case fw::LoadProblem::Missing:
        return "no such file";
    case fw::LoadProblem::NotAFile:
        return "not a regular file";
    case fw::LoadProblem::Size:
        return "a firmware file is 4096 to 1073741824 bytes long";
    case fw::LoadProblem::Unreadable:
        break;
    }
    return refusal.error != 0 ? std::string("cannot read it: ") + std::strerror(refusal.error)
                              : "cannot read it: it changed while it was read";
}

// Reads and checks FILE once; the upgrade sends the very bytes that were checked.
fw::CheckedFirmware LoadChecked(const Arguments& args)
{
    args.ExpectPositional(1, "FILE");
    const std::string& path = args.Positional()[0];
    fw::FirmwareRefusal refusal;
    auto checked = fw::LoadCheckedFirmware(path, refusal);
    if (!checked)
        throw UsageError(path + ": " + RefusalText(refusal));
    return std::move(*checked);
}

const char* LayoutName(fw::FirmwareKind kind)
{
    switch (kind) {
    case fw::FirmwareKind::ShortHeader:
        return "short-header (kind 0, procedure A)";
    case fw::FirmwareKind::LongHeader:
        return "long-header (kind 1, procedure B)";
    case fw::FirmwareKind::Tagged:
        return "tagged (kind 2, procedure A)";
    }
    return "?";
}

// A model entry comes from the file: bytes that are no printable ASCII are shown as \xHH, so
// that a file cannot send control sequences to the terminal.
std::string Printable(const std::string& entry)
{
    std::string text;
    for (const char c : entry) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

int RunCheck(const Arguments& args)
{
    const fw::CheckedFirmware checked = LoadChecked(args);
    const fw::FirmwareLayout& layout = checked.layout;
    std::printf("layout: %s\n", LayoutName(layout.kind));
    std::printf("file length: %zu bytes\n", checked.file->Bytes().size());
    std::printf("data start: %zu\n", layout.dataStart);
    std::printf("payload length: %u bytes\n", layout.payloadLength);
    std::printf("%s: %08X\n", layout.kind == fw::FirmwareKind::LongHeader ? "payload check" : "trailer",
                layout.trailer);
    if (layout.kind == fw::FirmwareKind::Tagged) {
        std::printf("models: %zu\n", layout.models.size());
        for (const std::string& model : layout.models)
            std::printf("  %s\n", Printable(model).c_str());
    }
    return kExitOk;
}

// The job's progress (0 to 100) on standard error: one line that is rewritten on a terminal,
// a line per step otherwise.
class ProgressOnStderr final : public JobControl {
public:
    explicit ProgressOnStderr(JobControl& job) : m_job(job), m_terminal(::isatty(STDERR_FILENO) == 1) {}
    ~ProgressOnStderr() override
    {
        if (m_terminal && m_shown)
            std::fputc('\n', stderr);
    }
    ProgressOnStderr(const ProgressOnStderr&) = delete;
    ProgressOnStderr& operator=(const ProgressOnStderr&) = delete;

    bool Stopped() const override { return m_job.Stopped(); }
    void Progress(std::int64_t done, std::int64_t total) override
    {
        if (total <= 0)
            return;
        std::fprintf(stderr, m_terminal ? "\rupgrade: %3lld%%" : "upgrade: %lld%%\n",
                     static_cast<long long>(done * 100 / total));
        std::fflush(stderr);
        m_shown = true;
    }

private:
    JobControl& m_job;
    bool m_terminal;
    bool m_shown = false;
};

fw::MessageLanguage LanguageOf(const Arguments& args)
{
    const std::string language = args.Value("--message-language").value_or("en");
    if (language == "en")
        return fw::MessageLanguage::English;
    if (language == "zh")
        return fw::MessageLanguage::Chinese;
    throw UsageError("--message-language takes en or zh, not '" + language + "'");
}

int RunUpgrade(const Arguments& args)
{
    const fw::MessageLanguage language = LanguageOf(args);
    fw::CheckedFirmware checked = LoadChecked(args);
    const EffectiveLink link = ResolveLink(args);
    if (!link.config.outputFile.empty())
        throw UsageError("firmware upgrade needs a printer that answers; --output cannot");
    auto report = std::make_shared<fw::UpgradeReport>();
    const Job upgrade = fw::UpgradeFirmware({std::move(checked), link.config.kind, language, {}}, report);
    const int status = RunPrinterJob(link, args, [&upgrade](JobControl& job) {
        ProgressOnStderr progress(job);
        return upgrade(progress);
    });
    if (!report->code.empty())
        PrintError("the upgrade failed with code " + report->code);
    return status;
}

const CommandGroup kFirmware{
    {"firmware check",
     "FILE",
     "check a firmware file and show its layout",
     "Reads FILE whole and checks it as a firmware file: its layout (short-header, tagged or "
     "long-header), its lengths and its sums. Prints the layout, the file and payload lengths, where the "
     "payload starts, the trailer or payload check and, for a tagged file, the printer models it is made "
     "for. Exit status 0 for a valid file, 2 with the reason for any other. Nothing is sent.",
     {},
     false,
     RunCheck},
    {"firmware upgrade",
     "[OPTIONS] FILE",
     "replace the printer's firmware with FILE",
     "Checks FILE as 'firmware check' does (exit 2 without sending anything when it fails), then carries "
     "it to the printer step by step on the chosen port, holding the port until the printer has answered "
     "the last step. The progress (0 to 100) goes to standard error, the final message to standard "
     "output: \"Upgrade is complete !\" (exit 0), or the failing step's message with its code (exit 1; "
     "the code is repeated on standard error). Ctrl+C stops the upgrade between two blocks or during a "
     "wait. A parallel port carries no replies: only short-header and tagged files can go that way. "
     "Never interrupt a real printer while it writes its memory.",
     {{"--message-language", "en|zh", "the final message in English (default) or Chinese"}},
     true,
     RunUpgrade},
};

} // namespace
} // namespace quorlin::cli
