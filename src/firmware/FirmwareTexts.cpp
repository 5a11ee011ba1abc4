#include "firmware/FirmwareTexts.h"

#include <cstdio>

namespace quorlin::firmware {

namespace {

// The base messages; each is followed by the code and "!".
constexpr LocalText kUpgradeFault{"升级过程发生故障 Code: ", "The upgrade process failed Code: "};
constexpr LocalText kNoConnection{"无法与打印机建立连接 Code: ", "Unable to establish connection with printer Code: "};
constexpr LocalText kWrongHandshake{"握手信号错误 Code: ", "Wrong handshake signal Code: "};
constexpr LocalText kIdentityError{"ID验证错误 Code: ", "ID authentication error Code: "};
constexpr LocalText kVerificationFailure{"长度或CRC校验失败 Code: ", "Data verification failure Code: "};
constexpr LocalText kUpgradeFailed{"升级失败 Code: ", "Upgrade failed Code: "};

// One failure: its code, base message, and either a step suffix or the tag of the reply bytes.
struct Failure {
    const char* code;
    const LocalText* base;
    const char* suffix; // null: the reply form
    const char* tag = nullptr;
};

struct StepRow {
    Procedure procedure;
    TransferStep step;
    Failure send;
    Failure read;
    Failure reply;
};

constexpr Failure kNone{nullptr, nullptr, nullptr};
constexpr Failure kOpenFailure{"-1", &kNoConnection, "\r\n IOopen false."};

// The printer manual's table of the two procedures: what each step's failures are called.
constexpr StepRow kSteps[] = {
    // clang-format off
    {Procedure::A, TransferStep::OpenReader, kOpenFailure, kNone, kNone},
    {Procedure::A, TransferStep::FileType,
     {"00", &kUpgradeFault, "\r\n IOWriteF false."}, {"01", &kUpgradeFault, "\r\n IOReadF false."},
     {"02", &kUpgradeFault, nullptr, "RF"}},
    {Procedure::A, TransferStep::Identity,
     {".0", &kUpgradeFault, "\r\n IOWriteID false."}, {".1", &kUpgradeFault, "\r\n IOReadID false."},
     {".2", &kUpgradeFault, nullptr, "RF"}},
    {Procedure::A, TransferStep::Length,
     {"10", &kUpgradeFault, "\r\n IOWriteL false."}, {"11", &kUpgradeFault, "\r\n IOReadL false."},
     {"12", &kUpgradeFault, nullptr, "RL"}},
    {Procedure::A, TransferStep::ModelQuery,
     {"10", &kUpgradeFault, "\r\n IOWriteL false."}, {"11", &kUpgradeFault, "\r\n IOReadL false."},
     {"12", &kUpgradeFault, nullptr, "RL"}},
    {Procedure::A, TransferStep::DataHeader, {"20", &kUpgradeFault, "\r\n IOWriteDH false."}, kNone, kNone},
    {Procedure::A, TransferStep::Data, {"21", &kUpgradeFault, "\r\n IOWriteDD false."}, kNone, kNone},
    {Procedure::A, TransferStep::Check,
     kNone, {"22", &kUpgradeFault, "\r\n IOReadCC false."}, {"23", &kUpgradeFault, nullptr, "RC"}},

    {Procedure::B, TransferStep::OpenReader, kOpenFailure, kNone, kNone},
    {Procedure::B, TransferStep::FileType,
     {"00", &kUpgradeFault, "\r\n IOWriteF false."}, {"01", &kUpgradeFault, "\r\n IOReadF false."},
     {"02", &kWrongHandshake, nullptr, "RF"}},
    {Procedure::B, TransferStep::Identity,
     {"03", &kUpgradeFault, "\r\n IOWriteID false."}, {"04", &kUpgradeFault, "\r\n IOReadID false."},
     {"05", &kIdentityError, nullptr, "RF"}},
    {Procedure::B, TransferStep::Length,
     {"06", &kUpgradeFault, "\r\n IOWriteL false."}, {"07", &kUpgradeFault, "\r\n IOReadL false."},
     {"08", &kVerificationFailure, nullptr, "RL"}},
    {Procedure::B, TransferStep::Start,
     {"09", &kUpgradeFault, "\r\n IOWriteL false."}, {"10", &kUpgradeFault, "\r\n IOReadL false."},
     {"11", &kUpgradeFault, "\r\n IOReadL false."}},
    {Procedure::B, TransferStep::Data, {"12", &kUpgradeFault, "\r\n IOWriteDD false."}, kNone, kNone},
    {Procedure::B, TransferStep::Check,
     kNone, {"13", &kUpgradeFault, "\r\n IOReadCC false."}, {"14", &kUpgradeFailed, nullptr, "RC"}},
    // clang-format on
};

const Failure& FailureOf(const TransferOutcome& outcome)
{
    if (outcome.status != TransferStatus::Failed)
        return kNone;
    for (const StepRow& row : kSteps) {
        if (row.procedure != outcome.procedure || row.step != outcome.step)
            continue;
        switch (outcome.fault) {
        case StepFault::Send:
            return row.send;
        case StepFault::Read:
            return row.read;
        case StepFault::Reply:
            return row.reply;
        }
    }
    return kNone;
}

} // namespace

std::string_view FailureCode(const TransferOutcome& outcome)
{
    const Failure& failure = FailureOf(outcome);
    return failure.code ? failure.code : "";
}

std::string TransferMessage(const TransferOutcome& outcome, MessageLanguage language)
{
    if (outcome.status == TransferStatus::Completed)
        return kUpgradeCompleteText.In(language);
    if (outcome.status == TransferStatus::Cancelled)
        return kUpgradeCancelledText.In(language);
    const Failure& failure = FailureOf(outcome);
    if (!failure.code)
        return std::string(kUpgradeFault.In(language)) + "?!"; // a step fault no transfer produces
    std::string text = std::string(failure.base->In(language)) + failure.code + "!";
    if (failure.suffix)
        return text + failure.suffix;
    const auto& b = outcome.shown;
    char reply[32];
    std::snprintf(reply, sizeof reply, "\r\n %s[%02X %02X %02X %02X]", failure.tag, b[0], b[1], b[2], b[3]);
    return text + reply;
}

} // namespace quorlin::firmware
