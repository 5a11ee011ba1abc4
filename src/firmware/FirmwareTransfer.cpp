#include "firmware/FirmwareTransfer.h"

#include "firmware/FirmwareModels.h"
#include "firmware/FirmwareWire.h"
#include "firmware/UsbReplyReader.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

namespace quorlin::firmware {

namespace {

using Bytes = std::span<const std::uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Reply sizes the steps ask for.
constexpr std::size_t kShortReply = 4; // file type, identity, length; the check on COM
constexpr std::size_t kModelReply = 256;
constexpr std::size_t kCheckReply = 16;   // the check on NET and USB: the trailer is somewhere in it
constexpr std::size_t kUsbLeastReply = 3; // a USB reply is taken once this much has come

// Procedure B's fixed offsets.
constexpr std::size_t kLongHeaderStart = 4;
constexpr std::size_t kLongHeaderSize = 104;
constexpr std::size_t kLongLengthAndCheck = 108;
constexpr std::size_t kLongDataStart = 116;

// The share of the bar the payload takes after 15 (procedure A) or 20 (procedure B).
constexpr int kTaggedSpan = 33;
constexpr int kPlainSpan = 70;

// While the printer writes a tagged file into its memory the bar runs once more.
constexpr int kWriteRunFrom = 48;
constexpr int kWriteRunSteps = 52;
constexpr std::uint64_t kWriteBytesPerSecond = 30000;

// How often waits look at TransferControl::Stopped.
constexpr milliseconds kStopSlice{10};
constexpr milliseconds kReadSlice{50};

// Reports positions to the control, each once.
class Bar {
public:
    explicit Bar(TransferControl& control) : m_control(control) {}
    void Set(int position)
    {
        if (position != m_position)
            m_control.Progress(m_position = position);
    }

private:
    TransferControl& m_control;
    int m_position = -1;
};

// Sleeps for `length`; false as soon as the control says stop.
bool Pause(TransferControl& control, milliseconds length)
{
    const auto end = Clock::now() + length;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        if (control.Stopped())
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(kStopSlice, end - now));
    }
    return !control.Stopped();
}

bool StartsWith(Bytes reply, Bytes expected)
{
    return reply.size() >= expected.size() && std::equal(expected.begin(), expected.end(), reply.begin());
}

bool Same(Bytes reply, Bytes expected)
{
    return reply.size() == expected.size() && StartsWith(reply, expected);
}

enum class ReadEnd { Reply, Stopped, NoReply, PortFailed, CannotRead };

// One transfer from start to end. The destructor stops the USB reader and closes the port.
class Transfer {
public:
    Transfer(Bytes file, const FirmwareLayout& layout, FirmwarePort port, FirmwareChannel& channel,
             TransferControl& control, Bar& bar, const TransferTimings& timings)
        : m_file(file), m_layout(layout), m_port(port), m_channel(channel), m_control(control), m_bar(bar),
          m_timings(timings)
    {
        m_outcome.procedure = ProcedureFor(layout.kind);
    }
    ~Transfer()
    {
        m_reader.reset();
        m_source.reset();
        m_channel.Close();
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    TransferOutcome Run()
    {
        const bool done = OpenReader() && (m_outcome.procedure == Procedure::B ? ProcedureB()
                                           : m_port == FirmwarePort::Lpt       ? ProcedureAOnLpt()
                                                                               : ProcedureA());
        if (done)
            m_outcome.status = TransferStatus::Completed;
        if (m_reader)
            m_outcome.droppedReplyBytes = m_reader->Dropped();
        return m_outcome;
    }

private:
    bool OpenReader();
    bool ProcedureA();
    bool ProcedureAOnLpt();
    bool ProcedureB();
    bool FileTypeStep();
    bool IdentityStep();
    bool LengthStep();
    bool ModelStep();
    bool CheckStep();
    bool YesStep(TransferStep step, std::uint8_t command, Bytes params);
    bool ExpectYes(TransferStep step);

    bool Command(TransferStep step, std::uint8_t command, Bytes params = {});
    bool SendBlocks(Bytes data, int base, int span, std::uint64_t total);
    std::optional<std::vector<std::uint8_t>> AwaitReply(TransferStep step, std::size_t want);
    ReadEnd ReadDirect(std::span<std::uint8_t> reply, std::size_t& count);
    ReadEnd ReadUsb(std::span<std::uint8_t> reply, std::size_t& count);
    bool Wait(milliseconds length) { return Pause(m_control, length) || Cancel(); }

    bool Fail(TransferStep step, StepFault fault, LinkCause cause)
    {
        m_outcome.step = step;
        m_outcome.fault = fault;
        m_outcome.cause = cause;
        return false;
    }
    bool WrongReply(TransferStep step, Bytes shown)
    {
        m_outcome.shown = {};
        std::copy_n(shown.begin(), std::min(shown.size(), m_outcome.shown.size()), m_outcome.shown.begin());
        return Fail(step, StepFault::Reply, LinkCause::None);
    }
    bool Cancel()
    {
        m_outcome.status = TransferStatus::Cancelled;
        return false;
    }
    Bytes LengthBytes() const { return m_file.subspan(m_layout.dataStart - 4, 4); }
    Bytes Trailer() const { return m_file.last(4); }

    Bytes m_file;
    const FirmwareLayout& m_layout;
    FirmwarePort m_port;
    FirmwareChannel& m_channel;
    TransferControl& m_control;
    Bar& m_bar;
    const TransferTimings& m_timings;
    std::unique_ptr<ReplySource> m_source;
    std::optional<UsbReplyReader> m_reader; // after m_source: it reads from it
    std::vector<std::uint8_t> m_lengthReply;
    TransferOutcome m_outcome;
};

bool Transfer::OpenReader()
{
    if (m_port != FirmwarePort::Usb)
        return true;
    m_source = m_channel.OpenUsbReader();
    if (!m_source)
        return Fail(TransferStep::OpenReader, StepFault::Send, LinkCause::PortFailed);
    m_reader.emplace([source = m_source.get()](std::span<std::uint8_t> buffer, milliseconds timeout) {
        return source->Read(buffer, timeout);
    });
    return true;
}

bool Transfer::ProcedureA()
{
    m_bar.Set(5);
    if (!FileTypeStep() || !LengthStep())
        return false;
    if (m_layout.kind == FirmwareKind::Tagged && !ModelStep())
        return false;
    if (!Command(TransferStep::DataHeader, kStepDataHeader))
        return false;
    const int span = m_layout.kind == FirmwareKind::Tagged ? kTaggedSpan : kPlainSpan;
    if (!SendBlocks(m_file.subspan(m_layout.dataStart, std::size_t{m_layout.payloadLength} + 4), 15, span,
                    m_layout.payloadLength))
        return false;
    if (!CheckStep())
        return false;
    m_bar.Set(100);
    return true;
}

bool Transfer::FileTypeStep()
{
    const Bytes type = m_file.first(4);
    if (!Command(TransferStep::FileType, kStepFileType, type))
        return false;
    const auto reply = AwaitReply(TransferStep::FileType, kShortReply);
    if (!reply)
        return false;
    if (!StartsWith(*reply, type.first(3)) || reply->size() < 4)
        return WrongReply(TransferStep::FileType, *reply);
    // The printer echoes the type when it needs no identity block and asks for one with "?".
    const std::uint8_t fourth = (*reply)[3];
    if (fourth != type[3] && fourth != kIdentityWanted)
        return WrongReply(TransferStep::FileType, *reply);
    m_bar.Set(10);
    return fourth == type[3] || IdentityStep();
}

bool Transfer::IdentityStep()
{
    if (!Command(TransferStep::Identity, kStepIdentity, m_file.last(kIdentityBlockSize)))
        return false;
    const auto reply = AwaitReply(TransferStep::Identity, kIdentityAnswer.size());
    if (!reply)
        return false;
    return Same(*reply, kIdentityAnswer) || WrongReply(TransferStep::Identity, *reply);
}

bool Transfer::LengthStep()
{
    if (!Command(TransferStep::Length, kStepLength, LengthBytes()))
        return false;
    auto reply = AwaitReply(TransferStep::Length, kShortReply);
    if (!reply)
        return false;
    if (!Same(*reply, LengthBytes()))
        return WrongReply(TransferStep::Length, *reply);
    m_lengthReply = std::move(*reply);
    m_bar.Set(15);
    return true;
}

bool Transfer::ModelStep()
{
    if (!Command(TransferStep::ModelQuery, kStepModelQuery) || !Wait(m_timings.modelWait))
        return false;
    const auto reply = AwaitReply(TransferStep::ModelQuery, kModelReply);
    if (!reply)
        return false;
    // A refused model shows the length step's reply, as the printer's tools always did.
    if (UnlistedModel(DecodeModelReply(*reply), m_layout.models))
        return WrongReply(TransferStep::ModelQuery, m_lengthReply);
    return true;
}

bool Transfer::CheckStep()
{
    // A network printer needs a moment after the last block before it has summed the payload.
    if (m_port == FirmwarePort::Net && !Wait(m_timings.netCheckWait))
        return false;
    const auto reply = AwaitReply(TransferStep::Check, m_port == FirmwarePort::Com ? kShortReply : kCheckReply);
    if (!reply)
        return false;
    const Bytes trailer = Trailer();
    const bool good = m_port == FirmwarePort::Com
                          ? Same(*reply, trailer)
                          : std::search(reply->begin(), reply->end(), trailer.begin(), trailer.end()) != reply->end();
    return good || WrongReply(TransferStep::Check, *reply);
}

bool Transfer::ProcedureAOnLpt()
{
    // Nothing comes back over a parallel port: no identity, model or check step.
    m_bar.Set(5);
    if (!Command(TransferStep::FileType, kStepFileType, m_file.first(4)))
        return false;
    m_bar.Set(10);
    if (!Command(TransferStep::Length, kStepLength, LengthBytes()))
        return false;
    const Bytes stored = m_file.subspan(4, 4);
    if (!Same(LengthBytes(), stored))
        return WrongReply(TransferStep::Length, stored);
    m_bar.Set(15);
    if (!Command(TransferStep::DataHeader, kStepDataHeader))
        return false;
    if (!SendBlocks(m_file.subspan(m_layout.dataStart, std::size_t{m_layout.payloadLength} + 4), 15, kPlainSpan,
                    m_layout.payloadLength))
        return false;
    m_bar.Set(100);
    return true;
}

bool Transfer::ProcedureB()
{
    m_bar.Set(5);
    if (!YesStep(TransferStep::FileType, kStepHandshake, m_file.first(4)))
        return false;
    m_bar.Set(10);
    if (!YesStep(TransferStep::Identity, kStepHeader, m_file.subspan(kLongHeaderStart, kLongHeaderSize)))
        return false;
    if (!YesStep(TransferStep::Length, kStepLengthAndCheck, m_file.subspan(kLongLengthAndCheck, 8)))
        return false;
    m_bar.Set(15);
    if (!YesStep(TransferStep::Start, kStepStart, {}))
        return false;
    m_bar.Set(20);
    const Bytes payload = m_file.subspan(kLongDataStart);
    if (!SendBlocks(payload, 20, kPlainSpan, payload.size()))
        return false;
    // Whatever came during the payload is no answer to it.
    if (m_reader)
        m_reader->Discard();
    if (!Wait(m_timings.finalWait))
        return false;
    if (!ExpectYes(TransferStep::Check))
        return false;
    m_bar.Set(100);
    return true;
}

bool Transfer::YesStep(TransferStep step, std::uint8_t command, Bytes params)
{
    return Command(step, command, params) && ExpectYes(step);
}

bool Transfer::ExpectYes(TransferStep step)
{
    const auto reply = AwaitReply(step, kYes.size());
    if (!reply)
        return false;
    return Same(*reply, kYes) || WrongReply(step, *reply);
}

bool Transfer::Command(TransferStep step, std::uint8_t command, Bytes params)
{
    if (m_control.Stopped())
        return Cancel();
    std::vector<std::uint8_t> block(kCommandPrefix.begin(), kCommandPrefix.end());
    block.push_back(command);
    block.insert(block.end(), params.begin(), params.end());
    return m_channel.Send(block) || Fail(step, StepFault::Send, LinkCause::PortFailed);
}

bool Transfer::SendBlocks(Bytes data, int base, int span, std::uint64_t total)
{
    for (std::size_t offset = 0; offset < data.size(); offset += kBlockSize) {
        if (m_control.Stopped())
            return Cancel();
        if (!m_channel.Send(data.subspan(offset, std::min(kBlockSize, data.size() - offset))))
            return Fail(TransferStep::Data, StepFault::Send, LinkCause::PortFailed);
        m_bar.Set(BlockProgress(base, span, offset, total));
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> Transfer::AwaitReply(TransferStep step, std::size_t want)
{
    std::vector<std::uint8_t> reply(want);
    std::size_t count = 0;
    const ReadEnd end = m_port == FirmwarePort::Lpt   ? ReadEnd::CannotRead
                        : m_port == FirmwarePort::Usb ? ReadUsb(reply, count)
                                                      : ReadDirect(reply, count);
    switch (end) {
    case ReadEnd::Reply:
        reply.resize(count);
        return reply;
    case ReadEnd::Stopped:
        Cancel();
        break;
    case ReadEnd::NoReply:
        Fail(step, StepFault::Read, LinkCause::NoReply);
        break;
    case ReadEnd::PortFailed:
        Fail(step, StepFault::Read, LinkCause::PortFailed);
        break;
    case ReadEnd::CannotRead:
        Fail(step, StepFault::Read, LinkCause::CannotRead);
        break;
    }
    return std::nullopt;
}

ReadEnd Transfer::ReadDirect(std::span<std::uint8_t> reply, std::size_t& count)
{
    const auto deadline = Clock::now() + m_timings.replyWait;
    while (count == 0) {
        if (m_control.Stopped())
            return ReadEnd::Stopped;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return ReadEnd::NoReply;
        const long n = m_channel.Read(reply, std::min(left, kReadSlice));
        if (n < 0)
            return ReadEnd::PortFailed;
        count = static_cast<std::size_t>(n);
    }
    // The rest of a reply follows closely; a quiet gap (or a port that fails after it) ends it.
    while (count < reply.size()) {
        const long n = m_channel.Read(reply.subspan(count), m_timings.replyGap);
        if (n <= 0)
            break;
        count += static_cast<std::size_t>(n);
    }
    return ReadEnd::Reply;
}

ReadEnd Transfer::ReadUsb(std::span<std::uint8_t> reply, std::size_t& count)
{
    const auto polls = m_timings.replyWait / m_timings.usbPoll;
    for (long poll = 0; m_reader->Count() < kUsbLeastReply; ++poll) {
        if (m_reader->Failed())
            return ReadEnd::PortFailed;
        if (poll >= polls)
            return ReadEnd::NoReply;
        if (!Pause(m_control, m_timings.usbPoll))
            return ReadEnd::Stopped;
    }
    // Three bytes are enough to go on, but a longer reply may still be arriving: take it whole.
    for (std::size_t seen = m_reader->Count(); seen < reply.size();) {
        if (!Pause(m_control, m_timings.replyGap))
            return ReadEnd::Stopped;
        const std::size_t now = m_reader->Count();
        if (now == seen)
            break;
        seen = now;
    }
    count = m_reader->Take(reply);
    return ReadEnd::Reply;
}

// After a tagged file the printer writes its memory for a time that grows with the file.
void RunWriteBar(std::size_t fileLength, TransferControl& control, Bar& bar)
{
    const milliseconds step{(fileLength / kWriteBytesPerSecond) * 1000 / kWriteRunSteps};
    for (int i = 0; i < kWriteRunSteps; ++i) {
        if (!Pause(control, step))
            break; // the transfer itself is done; only the wait is cut short
        bar.Set(kWriteRunFrom + i);
    }
}

} // namespace

Procedure ProcedureFor(FirmwareKind kind)
{
    return kind == FirmwareKind::LongHeader ? Procedure::B : Procedure::A;
}

int BlockProgress(int base, int span, std::uint64_t offset, std::uint64_t total)
{
    if (total == 0)
        return base + span;
    return base + static_cast<int>(offset * 100 / total * static_cast<std::uint64_t>(span) / 100);
}

TransferOutcome TransferFirmware(std::span<const std::uint8_t> file, const FirmwareLayout& layout, FirmwarePort port,
                                 FirmwareChannel& channel, TransferControl& control, const TransferTimings& timings)
{
    Bar bar(control);
    const TransferOutcome outcome = Transfer(file, layout, port, channel, control, bar, timings).Run();
    if (outcome.status == TransferStatus::Completed) {
        if (layout.kind == FirmwareKind::Tagged)
            RunWriteBar(file.size(), control, bar);
        bar.Set(100);
    }
    return outcome;
}

} // namespace quorlin::firmware
