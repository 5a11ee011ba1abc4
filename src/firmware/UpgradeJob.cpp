#include "firmware/UpgradeJob.h"

#include "console/Log.h"
#include "link/DeviceIo.h"

#include <cerrno>

namespace quorlin::firmware {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The USB printer's replies, read from a descriptor of their own by the reply reader's thread:
// that thread must not wait for the link, which the transfer's thread holds throughout.
class UsbReplies final : public ReplySource {
public:
    UsbReplies(link::UniqueFd fd, bool closeReaderAfter) : m_fd(std::move(fd)), m_closeReader(closeReaderAfter) {}
    ~UsbReplies() override
    {
        m_fd.reset();
        // Runs on the transfer's thread, which holds the session: the link's lock is recursive.
        if (m_closeReader)
            Link().CloseUsbReader();
    }
    UsbReplies(const UsbReplies&) = delete;
    UsbReplies& operator=(const UsbReplies&) = delete;

    long Read(std::span<std::uint8_t> buffer, milliseconds timeout) override
    {
        return link::ReadWithin(m_fd.get(), buffer.data(), buffer.size(), timeout);
    }

private:
    link::UniqueFd m_fd;
    bool m_closeReader;
};

// The transfer's way to the printer through the link. Called on the job's thread only, which
// holds the link's session for the whole transfer.
class LinkChannel final : public FirmwareChannel {
public:
    // A block the printer may have taken in part is never sent again on a new connection: the
    // printer would read it there as commands. The transfer ends with the step's code instead.
    bool Send(std::span<const std::uint8_t> bytes) override { return Note(Link().SendData(bytes, Resend::Never)); }

    // Gathers reply bytes until the buffer is full or the time is up. A stop is no port failure:
    // what came so far is returned and the transfer sees the stop itself.
    long Read(std::span<std::uint8_t> buffer, milliseconds timeout) override
    {
        const auto deadline = Clock::now() + timeout;
        std::size_t got = 0;
        while (got < buffer.size()) {
            const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                break;
            const LinkResult read = Link().ReadReply(buffer.data() + got, buffer.size() - got, left);
            if (!Note(read))
                return read.status == LinkStatus::Cancelled || got > 0 ? static_cast<long>(got) : -1;
            got += read.count;
        }
        return static_cast<long>(got);
    }

    std::unique_ptr<ReplySource> OpenUsbReader() override
    {
        const bool wasOpen = Link().IsUsbReaderOpen();
        if (!Note(Link().OpenUsbReader()))
            return nullptr;
        link::UniqueFd fd = Link().DuplicateUsbReader();
        if (!fd.valid()) {
            Note(LinkResult::FromErrno(errno));
            if (!wasOpen)
                Link().CloseUsbReader();
            return nullptr;
        }
        return std::make_unique<UsbReplies>(std::move(fd), !wasOpen);
    }

    void Close() override { Link().CloseCurrentPort(); }

    // The last failure the link reported, and whether any operation gave up because of a stop.
    const std::optional<LinkResult>& LastFailure() const { return m_failure; }
    bool Stopped() const { return m_stopped; }

private:
    bool Note(const LinkResult& result)
    {
        if (result.status == LinkStatus::Cancelled)
            m_stopped = true;
        else if (!result)
            m_failure = result;
        return result.ok();
    }

    std::optional<LinkResult> m_failure;
    bool m_stopped = false;
};

class JobTransferControl final : public TransferControl {
public:
    explicit JobTransferControl(JobControl& job) : m_job(job) {}
    bool Stopped() const override { return m_job.Stopped(); }
    void Progress(int position) override { m_job.Progress(position, 100); }

private:
    JobControl& m_job;
};

// The link's result for the way the transfer ended.
LinkResult ResultOf(const TransferOutcome& outcome, const LinkChannel& channel, std::size_t length)
{
    switch (outcome.status) {
    case TransferStatus::Completed:
        return LinkResult::Success(length);
    case TransferStatus::Cancelled:
        return LinkResult::Failure(LinkStatus::Cancelled, ECANCELED);
    case TransferStatus::Failed:
        break;
    }
    switch (outcome.cause) {
    case LinkCause::None:
        return LinkResult::Failure(LinkStatus::Failed, EPROTO);
    case LinkCause::NoReply:
        return LinkResult::Failure(LinkStatus::TimedOut, ETIMEDOUT);
    case LinkCause::CannotRead:
        return LinkResult::Failure(LinkStatus::NotOpen, EOPNOTSUPP);
    case LinkCause::PortFailed:
        break;
    }
    return channel.LastFailure().value_or(LinkResult::Failure(LinkStatus::Failed, EIO));
}

// A transfer that never started because the link is set to another port kind than the caller's:
// it ends as one whose port could not be opened.
TransferOutcome NotConnected(const FirmwareLayout& layout)
{
    TransferOutcome outcome;
    outcome.procedure = ProcedureFor(layout.kind);
    outcome.step = TransferStep::OpenReader;
    outcome.fault = StepFault::Send;
    outcome.cause = LinkCause::PortFailed;
    return outcome;
}

} // namespace

FirmwarePort FirmwarePortFor(PortKind kind)
{
    switch (kind) {
    case PortKind::LPT:
        return FirmwarePort::Lpt;
    case PortKind::COM:
        return FirmwarePort::Com;
    case PortKind::USB:
        return FirmwarePort::Usb;
    case PortKind::NET:
        break;
    }
    return FirmwarePort::Net;
}

std::optional<CheckedFirmware> LoadCheckedFirmware(const std::filesystem::path& path, FirmwareRefusal& refusal)
{
    refusal = {};
    auto file = FirmwareFile::Load(path, refusal.problem, refusal.error);
    if (!file)
        return std::nullopt;
    const CheckResult check = CheckFirmware(file->Bytes());
    refusal.failure = check.failure;
    if (!check.ok())
        return std::nullopt;
    return CheckedFirmware{std::make_shared<const FirmwareFile>(std::move(*file)), check.layout};
}

std::string MessageLine(const std::string& message)
{
    std::string line;
    for (std::size_t at = 0; at < message.size(); ++at) {
        if (message.compare(at, 2, "\r\n") == 0)
            ++at;
        else
            line += message[at];
    }
    return line;
}

Job UpgradeFirmware(UpgradeRequest request, std::shared_ptr<UpgradeReport> report)
{
    return [request = std::move(request), report = std::move(report)](JobControl& job) {
        const auto session = Link().Session();
        LinkChannel channel;
        JobTransferControl control(job);
        const auto bytes = request.firmware.file->Bytes();
        const FirmwareLayout& layout = request.firmware.layout;
        TransferOutcome outcome;
        LinkResult result;
        if (!request.port || Link().Config().kind != request.port) {
            QUORLIN_LOG(logger::Level::err, "UpgradeFirmware", "the link is not set to the port kind of the upgrade");
            outcome = NotConnected(layout);
            result = LinkResult::Failure(LinkStatus::NotOpen);
        } else {
            // A fresh connection: one the printer dropped while idle would fail the first
            // command, and no block is ever sent twice.
            if (*request.port == PortKind::NET)
                Link().CloseSocket();
            outcome =
                TransferFirmware(bytes, layout, FirmwarePortFor(*request.port), channel, control, request.timings);
            // A send or read the stop cut short fails like a broken port; it was the stop.
            if (outcome.status == TransferStatus::Failed && channel.Stopped() && job.Stopped())
                outcome.status = TransferStatus::Cancelled;
            result = ResultOf(outcome, channel, bytes.size());
        }
        report->outcome = outcome;
        report->message = TransferMessage(outcome, request.language);
        report->code = std::string(FailureCode(outcome));
        SetStatusText(MessageLine(report->message));
        QUORLIN_LOG(outcome.status == TransferStatus::Completed ? logger::Level::info : logger::Level::warn,
                    "UpgradeFirmware", "{} bytes: {} ({}); {} reply bytes dropped", bytes.size(),
                    MessageLine(TransferMessage(outcome, MessageLanguage::English)), DescribeResult(result),
                    outcome.droppedReplyBytes);
        return result;
    };
}

} // namespace quorlin::firmware
