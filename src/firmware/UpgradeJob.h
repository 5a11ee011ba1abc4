// The firmware upgrade as a job of the printer link: the transfer runs over the link's own port
// (the one the main window chose), holding the link for its whole length, so that the window
// runs it on the link worker and the command line runs it synchronously.
#pragma once

#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/FirmwareTransfer.h"
#include "link/LinkWorker.h"
#include "link/PrinterLink.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quorlin::firmware {

// How the transfer treats each port kind of the link.
FirmwarePort FirmwarePortFor(PortKind kind);

// A firmware file read once and checked: what the check left for the transfer, beside the very
// bytes that were checked.
struct CheckedFirmware {
    std::shared_ptr<const FirmwareFile> file;
    FirmwareLayout layout;
};

// Why a file was refused: it could not be read (`problem`, with the errno in `error`), or it
// failed the check (`failure`).
struct FirmwareRefusal {
    LoadProblem problem = LoadProblem::None;
    int error = 0;
    CheckFailure failure = CheckFailure::Unchecked;
};

// Reads the file at `path` (links followed) and checks it; nothing when it cannot be read or
// fails the check, with the reason in `refusal`.
std::optional<CheckedFirmware> LoadCheckedFirmware(const std::filesystem::path& path, FirmwareRefusal& refusal);

struct UpgradeRequest {
    // The file as it was checked at the press of Upgrade; the transfer sends these very bytes.
    CheckedFirmware firmware;
    // The port kind the caller chose. The link must be configured for the same kind: the
    // transfer reads and checks replies by it.
    std::optional<PortKind> port;
    MessageLanguage language = MessageLanguage::English;
    TransferTimings timings;
};

// What the caller shows once the job has ended. Written by the job on the worker thread before
// it returns; read only after the job's end.
struct UpgradeReport {
    TransferOutcome outcome;
    std::string message; // the final message, in the request's language ("\r\n" kept)
    std::string code;    // the failure code ("12", ".1", "-1"); empty unless the transfer failed
};

// The whole upgrade. Progress goes from 0 to 100 (total 100); Stop ends it between blocks or
// during a wait, with the port closed. The report line in StatusText is the final message on
// one line. The result: Ok when the printer took the file; Cancelled when stopped; a wrong
// reply is Failed with EPROTO, a silent printer TimedOut, a parallel port that cannot carry
// replies NotOpen, and a port that failed keeps the link's own result (Gone, Refused, ...).
Job UpgradeFirmware(UpgradeRequest request, std::shared_ptr<UpgradeReport> report);

// The final message as one status line: the line break before the step suffix or the reply
// bytes dropped.
std::string MessageLine(const std::string& message);

} // namespace quorlin::firmware
