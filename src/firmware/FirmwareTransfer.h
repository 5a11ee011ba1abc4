// Carrying a checked firmware file to the printer, step by step, each step a short command the
// printer answers: procedure A for short-header and tagged files, procedure B for long-header
// files. Runs on the caller's thread (a worker) and talks to the printer only through a
// FirmwareChannel.
#pragma once

#include "firmware/FirmwareChannel.h"
#include "firmware/FirmwareCheck.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quorlin::firmware {

enum class Procedure { A, B };

Procedure ProcedureFor(FirmwareKind kind);

// The steps of both procedures. Procedure B's handshake is its FileType step, its header
// (file bytes 4-107) its Identity step, its length and check its Length step, and its final
// reply its Check step.
enum class TransferStep { OpenReader, FileType, Identity, Length, ModelQuery, Start, DataHeader, Data, Check };

// What went wrong at the failing step.
enum class StepFault { Send, Read, Reply };

// Why the port let the transfer down, where it did.
enum class LinkCause {
    None,       // the printer answered, but not as it should
    PortFailed, // the port failed or went away (open, write or read error)
    NoReply,    // nothing came back in time
    CannotRead, // a parallel port carries no replies
};

enum class TransferStatus { Failed, Completed, Cancelled };

struct TransferOutcome {
    TransferStatus status = TransferStatus::Failed;
    Procedure procedure = Procedure::A;
    TransferStep step = TransferStep::OpenReader;
    StepFault fault = StepFault::Send;
    LinkCause cause = LinkCause::None;
    // The four bytes a wrong reply's message shows; bytes that never came are 0.
    std::array<std::uint8_t, 4> shown{};
    // USB: reply bytes thrown away because the reader's buffer was full.
    std::uint64_t droppedReplyBytes = 0;
};

// Asked by the transfer between blocks and during every wait, on the transfer's thread.
class TransferControl {
public:
    virtual ~TransferControl() = default;
    // True once the transfer is to end early; it then closes the port and reports Cancelled.
    virtual bool Stopped() const = 0;
    // The progress bar's position, 0 to 100; called only when it changes.
    virtual void Progress(int position) = 0;
};

// The waits of the protocol. The defaults are the printer's; tests shorten the reply wait.
struct TransferTimings {
    std::chrono::milliseconds replyWait{6000}; // for the first bytes of a reply (USB: 600 polls of 10 ms)
    std::chrono::milliseconds replyGap{100};   // quiet that ends a reply shorter than asked for
    std::chrono::milliseconds usbPoll{10};
    std::chrono::milliseconds modelWait{100};     // between the model query and its reply
    std::chrono::milliseconds netCheckWait{1500}; // before the check reply on a network printer
    std::chrono::milliseconds finalWait{1000};    // before procedure B's final reply
};

// Sends `file`, whose check gave `layout`, over `channel`, and closes the channel in every
// outcome. The file is read in place, never copied. After a completed tagged-file transfer the
// progress runs from 48 to 99 once more while the printer writes its memory.
TransferOutcome TransferFirmware(std::span<const std::uint8_t> file, const FirmwareLayout& layout, FirmwarePort port,
                                 FirmwareChannel& channel, TransferControl& control,
                                 const TransferTimings& timings = {});

// The progress after the block that starts at `offset`: base + floor(floor(offset * 100 /
// total) * span / 100).
int BlockProgress(int base, int span, std::uint64_t offset, std::uint64_t total);

} // namespace quorlin::firmware
