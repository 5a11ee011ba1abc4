// The upgrade's own messages. They do not pass through the translation service: the upgrade
// dialog shows them in English when the language choice is English and in Chinese for any
// other choice, as the printer's upgrade tools always have.
#pragma once

#include "firmware/FirmwareTransfer.h"

#include <string>
#include <string_view>

namespace quorlin::firmware {

enum class MessageLanguage { Chinese, English };

struct LocalText {
    const char* chinese;
    const char* english;

    const char* In(MessageLanguage language) const { return language == MessageLanguage::English ? english : chinese; }
};

// Choosing the file.
inline constexpr LocalText kInvalidFileText{"请选择有效的文件", "Please select a valid file"};
inline constexpr LocalText kWrongItemText{"请选择正确的文件", "Please select the correct file"};
inline constexpr LocalText kSingleFileText{"请选择单个文件", "Please select a single file"};
inline constexpr LocalText kOpenFileTitle{"打开FMW固件升级文件", "Open the FMW firmware upgrade file"};
inline constexpr LocalText kOpenFileFilter{"fmw文件", "fmwFile"};
inline constexpr const char* kOpenFilePattern = "*.fmw";

// The end of a transfer.
inline constexpr LocalText kUpgradeCompleteText{"升级完成 !", "Upgrade is complete !"};
inline constexpr LocalText kUpgradeCancelledText{"升级已取消 !", "The upgrade was cancelled !"};
// The line under the cancel text: a stop may leave the printer half-written.
inline constexpr LocalText kRunAgainText{"打印机需要重新运行升级才能正常工作。",
                                         "The printer needs the upgrade run again before it works."};
// Asked before a running transfer is stopped (Stop, Escape, closing the dialog).
inline constexpr LocalText kStopQuestion{"现在停止，打印机将没有可用的固件，直到再次运行升级。停止吗？",
                                         "Stopping now leaves the printer without working firmware until the "
                                         "upgrade is run again. Stop?"};

// The failure code a failed transfer's message shows: "-1", "00" to "23", ".0" to ".2".
// Empty unless the transfer failed.
std::string_view FailureCode(const TransferOutcome& outcome);

// The one message that ends a transfer: the success text; the cancel text with a line saying that
// the upgrade must be run again; or the failing step's base message followed by its step suffix
// ("\r\n IOReadL false.") or by the four reply bytes ("\r\n RL[00 10 00 80]"), then a line
// ("\r\n " and the words) that says what failed and what the printer holds now.
std::string TransferMessage(const TransferOutcome& outcome, MessageLanguage language);

} // namespace quorlin::firmware
