#pragma once

#include <filesystem>

// Where the tool keeps its files on Linux. Every location can be overridden from the environment
// (QUORLIN_CONFIG_DIR, QUORLIN_LOG_DIR, QUORLIN_DATA_DIR, QUORLIN_CACHE_DIR)
// so that tests and the quick-start script never touch the user's own files.
namespace quorlin::paths {

// Folder of the running program (resolved from /proc/self/exe).
std::filesystem::path ExecutableDir();

// True when a Printer.ini lies beside the program: settings and logs then stay beside it.
bool PortableMode();

std::filesystem::path ConfigDir();
std::filesystem::path SettingsFile(); // ConfigDir() / "Printer.ini"
std::filesystem::path LogDir();
std::filesystem::path LogFile(); // LogDir() / "app.log"
std::filesystem::path DataDir(); // read-only shipped data: samples, translations
std::filesystem::path CacheDir();
std::filesystem::path PluginDir(); // the program's own library folder

} // namespace quorlin::paths
