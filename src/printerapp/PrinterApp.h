// The printer application on PAPPL: the receipt drivers, the devices of our link, status, jobs.
#pragma once

namespace quorlin::printerapp {

// Runs the program through PAPPL's main loop (server, add, delete, devices, ...); the exit status.
int RunPrinterApp(int argc, char* argv[]);

} // namespace quorlin::printerapp
