#pragma once

#include "commands/CommandJobs.h"
#include "link/LinkResult.h"

#include <functional>

class QWidget;

namespace quorlin::ui {

// What a dialog does with a built configuration command: a refusal is shown in an information
// box (and the dialog's control named by the refusal's field, if any, gets the focus) and nothing
// is sent; blocks go to the link worker as one job of the running LinkRunner. `done` runs on the
// window's thread once the job has ended. False when nothing was started (refused, or another job
// still runs).
bool SendBuilt(QWidget* dialog, const commands::Built& built, commands::SendReport report = {},
               std::function<void(const LinkResult&)> done = {});

// Shows a refusal as SendBuilt does.
void ShowRefusal(QWidget* dialog, const commands::Refusal& refusal);

} // namespace quorlin::ui
