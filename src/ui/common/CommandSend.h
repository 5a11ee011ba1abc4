#pragma once

#include "commands/CommandJobs.h"

class QWidget;

namespace quorlin::ui {

// What a dialog does with a built configuration command: a refusal is shown in an information
// box (and the dialog's control named by the refusal's field, if any, gets the focus) and nothing
// is sent; blocks go to the link worker as one job of the running LinkRunner. Once the job has
// ended, on the window's thread: `keep` runs if the job reached a printer, and what it could not
// keep is shown in an information box; a note that typed texts went out in another code page is
// added to the status line. False when nothing was started (refused, or another job still runs).
bool SendBuilt(QWidget* dialog, const commands::Built& built, commands::SendReport report = {},
               commands::KeepSetting keep = {});

// Shows a refusal as SendBuilt does.
void ShowRefusal(QWidget* dialog, const commands::Refusal& refusal);

} // namespace quorlin::ui
