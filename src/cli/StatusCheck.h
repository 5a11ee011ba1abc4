#pragma once

#include "cli/LinkOptions.h"

// Asking the printer whether it can print, for `status` and `send --check-status`.
namespace quorlin::cli {

// Asks for the four status bytes. kExitOk when the printer is ready; kExitNotReady (after
// printing the conditions that stop it on standard error) when it answered with one; kExitFailed
// when it did not answer.
int CheckPrinterReady(const EffectiveLink& link, const Arguments& args);

} // namespace quorlin::cli
