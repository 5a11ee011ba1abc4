#include "firmware/FirmwareTexts.h"

#include <cstdio>

namespace quorlin::firmware {

namespace {

// Starts the line that says in words what a failure means, as the step suffix does.
constexpr const char* kLineBreak = "\r\n ";

// The base messages; each is followed by the code and "!".
constexpr LocalText kUpgradeFault{"升级过程发生故障 Code: ", "The upgrade process failed Code: "};
constexpr LocalText kNoConnection{"无法与打印机建立连接 Code: ", "Unable to establish connection with printer Code: "};
constexpr LocalText kWrongHandshake{"握手信号错误 Code: ", "Wrong handshake signal Code: "};
constexpr LocalText kIdentityError{"ID验证错误 Code: ", "ID authentication error Code: "};
constexpr LocalText kVerificationFailure{"长度或CRC校验失败 Code: ", "Data verification failure Code: "};
constexpr LocalText kUpgradeFailed{"升级失败 Code: ", "Upgrade failed Code: "};

// One failure: its code, base message, either a step suffix or the tag of the reply bytes, and
// what it means for the printer in words, shown on a line of its own after the code's lines.
struct Failure {
    const char* code;
    const LocalText* base;
    const char* suffix; // null: the reply form
    const char* tag = nullptr;
    LocalText meaning = {nullptr, nullptr};
};

struct StepRow {
    Procedure procedure;
    TransferStep step;
    Failure send;
    Failure read;
    Failure reply;
};

// What the printer holds after a failure before the data: its firmware is untouched.
constexpr LocalText kNotSent{"无法打开打印机端口；未发送任何数据",
                             "the printer's port could not be opened; nothing was sent"};
constexpr LocalText kTypeNotSent{"无法发送文件类型；打印机未写入任何数据",
                                 "the file type could not be sent; nothing was written"};
constexpr LocalText kTypeUnanswered{"打印机没有回应文件类型；打印机未写入任何数据",
                                    "the printer did not answer the file type; nothing was written"};
constexpr LocalText kTypeRefused{"打印机不接受这种固件文件；打印机未写入任何数据",
                                 "the printer does not take this kind of firmware file; nothing was written"};
constexpr LocalText kIdentityNotSent{"无法发送文件的标识；打印机未写入任何数据",
                                     "the file's identity could not be sent; nothing was written"};
constexpr LocalText kIdentityUnanswered{"打印机没有回应文件的标识；打印机未写入任何数据",
                                        "the printer did not answer the file's identity; nothing was written"};
constexpr LocalText kIdentityRefused{"打印机拒绝了文件的标识，此文件不是为这台打印机制作的；打印机未写入任何数据",
                                     "the printer refused the file's identity: the file is not made for this "
                                     "printer; nothing was written"};
constexpr LocalText kLengthNotSent{"无法发送文件长度；打印机未写入任何数据",
                                   "the file's length could not be sent; nothing was written"};
constexpr LocalText kLengthUnanswered{"打印机没有回应文件长度；打印机未写入任何数据",
                                      "the printer did not answer the file's length; nothing was written"};
constexpr LocalText kLengthRefused{"打印机没有确认文件长度；打印机未写入任何数据",
                                   "the printer did not confirm the file's length; nothing was written"};
constexpr LocalText kModelNotSent{"无法询问打印机型号；打印机未写入任何数据",
                                  "the printer's model could not be asked for; nothing was written"};
constexpr LocalText kModelUnanswered{"打印机没有回答型号询问；打印机未写入任何数据",
                                     "the printer did not tell its model; nothing was written"};
constexpr LocalText kModelRefused{"此文件不是为这台打印机的型号制作的；打印机未写入任何数据",
                                  "the file is not made for this printer's model; nothing was written"};
constexpr LocalText kLengthCheckNotSent{"无法发送文件长度和校验和；打印机未写入任何数据",
                                        "the file's length and check sum could not be sent; nothing was written"};
constexpr LocalText kLengthCheckUnanswered{"打印机没有回应文件长度和校验和；打印机未写入任何数据",
                                           "the printer did not answer the file's length and check sum; nothing "
                                           "was written"};
constexpr LocalText kLengthCheckRefused{"打印机认为文件长度或校验和有误；打印机未写入任何数据",
                                        "the printer found the file's length or check sum wrong; nothing was "
                                        "written"};
constexpr LocalText kStartNotSent{"无法发送开始写入命令；打印机未写入任何数据",
                                  "the command to start writing could not be sent; nothing was written"};
constexpr LocalText kStartUnanswered{"打印机没有同意开始写入；打印机未写入任何数据",
                                     "the printer did not agree to start writing; nothing was written"};
constexpr LocalText kDataHeaderNotSent{"无法发送数据的开头；打印机未写入任何数据",
                                       "the start of the data could not be sent; nothing was written"};
// From the data on, the printer waits for a whole file: it works again only after a complete run.
constexpr LocalText kDataBroken{"传输在固件数据中途中断；必须重新运行升级，打印机才能正常工作",
                                "the transfer broke off in the middle of the firmware data; the printer needs "
                                "the upgrade run again"};
constexpr LocalText kCheckUnanswered{"打印机没有报告整个文件的校验结果；必须重新运行升级，打印机才能正常工作",
                                     "the printer did not report its check of the whole file; the printer needs "
                                     "the upgrade run again"};
constexpr LocalText kCheckMismatch{"打印机对整个文件的校验不符；打印机未写入任何数据",
                                   "the printer's check of the whole file did not match; nothing was written"};
constexpr LocalText kWriteUnanswered{"打印机没有报告固件写入的结果；必须重新运行升级，打印机才能正常工作",
                                     "the printer did not report the end of writing; the printer needs the "
                                     "upgrade run again"};
constexpr LocalText kWriteFailed{"打印机报告写入固件失败；必须重新运行升级，打印机才能正常工作",
                                 "the printer reported that writing the firmware failed; the printer needs the "
                                 "upgrade run again"};

constexpr Failure kNone{nullptr, nullptr, nullptr};
constexpr Failure kOpenFailure{"-1", &kNoConnection, "\r\n IOopen false.", nullptr, kNotSent};

// The printer manual's table of the two procedures: what each step's failures are called.
constexpr StepRow kSteps[] = {
    // clang-format off
    {Procedure::A, TransferStep::OpenReader, kOpenFailure, kNone, kNone},
    {Procedure::A, TransferStep::FileType,
     {"00", &kUpgradeFault, "\r\n IOWriteF false.", nullptr, kTypeNotSent},
     {"01", &kUpgradeFault, "\r\n IOReadF false.", nullptr, kTypeUnanswered},
     {"02", &kUpgradeFault, nullptr, "RF", kTypeRefused}},
    {Procedure::A, TransferStep::Identity,
     {".0", &kUpgradeFault, "\r\n IOWriteID false.", nullptr, kIdentityNotSent},
     {".1", &kUpgradeFault, "\r\n IOReadID false.", nullptr, kIdentityUnanswered},
     {".2", &kUpgradeFault, nullptr, "RF", kIdentityRefused}},
    {Procedure::A, TransferStep::Length,
     {"10", &kUpgradeFault, "\r\n IOWriteL false.", nullptr, kLengthNotSent},
     {"11", &kUpgradeFault, "\r\n IOReadL false.", nullptr, kLengthUnanswered},
     {"12", &kUpgradeFault, nullptr, "RL", kLengthRefused}},
    {Procedure::A, TransferStep::ModelQuery,
     {"10", &kUpgradeFault, "\r\n IOWriteL false.", nullptr, kModelNotSent},
     {"11", &kUpgradeFault, "\r\n IOReadL false.", nullptr, kModelUnanswered},
     {"12", &kUpgradeFault, nullptr, "RL", kModelRefused}},
    {Procedure::A, TransferStep::DataHeader,
     {"20", &kUpgradeFault, "\r\n IOWriteDH false.", nullptr, kDataHeaderNotSent}, kNone, kNone},
    {Procedure::A, TransferStep::Data, {"21", &kUpgradeFault, "\r\n IOWriteDD false.", nullptr, kDataBroken}, kNone,
     kNone},
    {Procedure::A, TransferStep::Check,
     kNone, {"22", &kUpgradeFault, "\r\n IOReadCC false.", nullptr, kCheckUnanswered},
     {"23", &kUpgradeFault, nullptr, "RC", kCheckMismatch}},

    {Procedure::B, TransferStep::OpenReader, kOpenFailure, kNone, kNone},
    {Procedure::B, TransferStep::FileType,
     {"00", &kUpgradeFault, "\r\n IOWriteF false.", nullptr, kTypeNotSent},
     {"01", &kUpgradeFault, "\r\n IOReadF false.", nullptr, kTypeUnanswered},
     {"02", &kWrongHandshake, nullptr, "RF", kTypeRefused}},
    {Procedure::B, TransferStep::Identity,
     {"03", &kUpgradeFault, "\r\n IOWriteID false.", nullptr, kIdentityNotSent},
     {"04", &kUpgradeFault, "\r\n IOReadID false.", nullptr, kIdentityUnanswered},
     {"05", &kIdentityError, nullptr, "RF", kIdentityRefused}},
    {Procedure::B, TransferStep::Length,
     {"06", &kUpgradeFault, "\r\n IOWriteL false.", nullptr, kLengthCheckNotSent},
     {"07", &kUpgradeFault, "\r\n IOReadL false.", nullptr, kLengthCheckUnanswered},
     {"08", &kVerificationFailure, nullptr, "RL", kLengthCheckRefused}},
    {Procedure::B, TransferStep::Start,
     {"09", &kUpgradeFault, "\r\n IOWriteL false.", nullptr, kStartNotSent},
     {"10", &kUpgradeFault, "\r\n IOReadL false.", nullptr, kStartUnanswered},
     {"11", &kUpgradeFault, "\r\n IOReadL false.", nullptr, kStartUnanswered}},
    {Procedure::B, TransferStep::Data, {"12", &kUpgradeFault, "\r\n IOWriteDD false.", nullptr, kDataBroken}, kNone,
     kNone},
    {Procedure::B, TransferStep::Check,
     kNone, {"13", &kUpgradeFault, "\r\n IOReadCC false.", nullptr, kWriteUnanswered},
     {"14", &kUpgradeFailed, nullptr, "RC", kWriteFailed}},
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
        return std::string(kUpgradeCancelledText.In(language)) + kLineBreak + kRunAgainText.In(language);
    const Failure& failure = FailureOf(outcome);
    if (!failure.code)
        return std::string(kUpgradeFault.In(language)) + "?!"; // a step fault no transfer produces
    std::string text = std::string(failure.base->In(language)) + failure.code + "!";
    if (failure.suffix) {
        text += failure.suffix;
    } else {
        const auto& b = outcome.shown;
        char reply[32];
        std::snprintf(reply, sizeof reply, "\r\n %s[%02X %02X %02X %02X]", failure.tag, b[0], b[1], b[2], b[3]);
        text += reply;
    }
    return text + kLineBreak + failure.meaning.In(language);
}

} // namespace quorlin::firmware
