// The message at the end of a transfer, in both languages, built from the outcome alone.
#include "firmware/FirmwareTexts.h"

#include <gtest/gtest.h>

#include <set>

namespace quorlin::firmware {
namespace {

TransferOutcome Failed(Procedure procedure, TransferStep step, StepFault fault, std::array<std::uint8_t, 4> shown = {})
{
    TransferOutcome o;
    o.procedure = procedure;
    o.step = step;
    o.fault = fault;
    o.shown = shown;
    return o;
}

// The message without its last line, the one that says in words what the failure means.
std::string DesignForm(const std::string& message)
{
    return message.substr(0, message.rfind("\r\n "));
}

TEST(TransferMessage, BothLanguages)
{
    struct Row {
        TransferOutcome outcome;
        const char* code;
        const char* english;
        const char* chinese;
    };
    const Row rows[] = {
        {Failed(Procedure::A, TransferStep::Identity, StepFault::Send), ".0",
         "The upgrade process failed Code: .0!\r\n IOWriteID false.",
         "升级过程发生故障 Code: .0!\r\n IOWriteID false."},
        {Failed(Procedure::A, TransferStep::Length, StepFault::Reply, {0x00, 0x9C, 0xFF, 0x80}), "12",
         "The upgrade process failed Code: 12!\r\n RL[00 9C FF 80]", "升级过程发生故障 Code: 12!\r\n RL[00 9C FF 80]"},
        {Failed(Procedure::A, TransferStep::ModelQuery, StepFault::Send), "10",
         "The upgrade process failed Code: 10!\r\n IOWriteL false.", "升级过程发生故障 Code: 10!\r\n IOWriteL false."},
        {Failed(Procedure::A, TransferStep::DataHeader, StepFault::Send), "20",
         "The upgrade process failed Code: 20!\r\n IOWriteDH false.",
         "升级过程发生故障 Code: 20!\r\n IOWriteDH false."},
        {Failed(Procedure::B, TransferStep::FileType, StepFault::Reply, {'N', 'o', '!', 0}), "02",
         "Wrong handshake signal Code: 02!\r\n RF[4E 6F 21 00]", "握手信号错误 Code: 02!\r\n RF[4E 6F 21 00]"},
        {Failed(Procedure::B, TransferStep::Identity, StepFault::Reply), "05",
         "ID authentication error Code: 05!\r\n RF[00 00 00 00]", "ID验证错误 Code: 05!\r\n RF[00 00 00 00]"},
        {Failed(Procedure::B, TransferStep::Length, StepFault::Reply, {'a', 'b', 'c', 0}), "08",
         "Data verification failure Code: 08!\r\n RL[61 62 63 00]", "长度或CRC校验失败 Code: 08!\r\n RL[61 62 63 00]"},
        {Failed(Procedure::B, TransferStep::Start, StepFault::Send), "09",
         "The upgrade process failed Code: 09!\r\n IOWriteL false.", "升级过程发生故障 Code: 09!\r\n IOWriteL false."},
        {Failed(Procedure::B, TransferStep::Check, StepFault::Reply, {'Y', 'e', 'S', 0}), "14",
         "Upgrade failed Code: 14!\r\n RC[59 65 53 00]", "升级失败 Code: 14!\r\n RC[59 65 53 00]"},
        {Failed(Procedure::B, TransferStep::OpenReader, StepFault::Send), "-1",
         "Unable to establish connection with printer Code: -1!\r\n IOopen false.",
         "无法与打印机建立连接 Code: -1!\r\n IOopen false."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FailureCode(row.outcome), row.code);
        EXPECT_EQ(DesignForm(TransferMessage(row.outcome, MessageLanguage::English)), row.english);
        EXPECT_EQ(DesignForm(TransferMessage(row.outcome, MessageLanguage::Chinese)), row.chinese);
    }
}

// Under the design's lines, every failure says in words what failed and what the printer holds
// now: untouched before the data; once the data has begun, untouched or in need of a new run.
TEST(TransferMessage, EveryFailureSaysWhatItMeans)
{
    const auto meaning = [](const TransferOutcome& outcome, MessageLanguage language) {
        const std::string message = TransferMessage(outcome, language);
        const std::size_t at = message.rfind("\r\n ");
        return at == std::string::npos ? std::string() : message.substr(at + 3);
    };
    const auto check = Failed(Procedure::A, TransferStep::Check, StepFault::Reply, {'S', 'U', 'M', ' '});
    EXPECT_EQ(TransferMessage(check, MessageLanguage::English),
              "The upgrade process failed Code: 23!\r\n RC[53 55 4D 20]\r\n the printer's check of the whole file did "
              "not match; nothing was written");
    EXPECT_EQ(meaning(check, MessageLanguage::Chinese), "打印机对整个文件的校验不符；打印机未写入任何数据");

    std::set<std::string> english;
    for (const Procedure procedure : {Procedure::A, Procedure::B})
        for (int step = 0; step <= static_cast<int>(TransferStep::Check); ++step)
            for (const StepFault fault : {StepFault::Send, StepFault::Read, StepFault::Reply}) {
                const auto outcome = Failed(procedure, static_cast<TransferStep>(step), fault);
                if (FailureCode(outcome).empty())
                    continue; // no such failure at this step
                const std::string en = meaning(outcome, MessageLanguage::English);
                const std::string zh = meaning(outcome, MessageLanguage::Chinese);
                SCOPED_TRACE(DesignForm(TransferMessage(outcome, MessageLanguage::English)));
                EXPECT_FALSE(zh.empty());
                EXPECT_NE(zh, en);
                const bool untouched = en.find("nothing was") != std::string::npos;
                if (step < static_cast<int>(TransferStep::Data)) {
                    EXPECT_TRUE(untouched) << en;
                } else {
                    EXPECT_TRUE(untouched || en.find("the upgrade run again") != std::string::npos) << en;
                }
                english.insert(en);
            }
    EXPECT_GE(english.size(), 20u) << "each step's failures in their own words";
}

TEST(TransferMessage, SuccessAndCancelCarryNoCode)
{
    TransferOutcome done;
    done.status = TransferStatus::Completed;
    EXPECT_EQ(TransferMessage(done, MessageLanguage::English), "Upgrade is complete !");
    EXPECT_EQ(TransferMessage(done, MessageLanguage::Chinese), "升级完成 !");
    EXPECT_EQ(FailureCode(done), "");
    TransferOutcome stopped;
    stopped.status = TransferStatus::Cancelled;
    EXPECT_EQ(TransferMessage(stopped, MessageLanguage::English),
              "The upgrade was cancelled !\r\n The printer needs the upgrade run again before it works.");
    EXPECT_EQ(TransferMessage(stopped, MessageLanguage::Chinese),
              "升级已取消 !\r\n 打印机需要重新运行升级才能正常工作。");
    EXPECT_EQ(FailureCode(stopped), "");
}

} // namespace
} // namespace quorlin::firmware
