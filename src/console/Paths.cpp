#include "console/Paths.h"

#include <cstdlib>
#include <system_error>

namespace quorlin::paths {
namespace fs = std::filesystem;

namespace {

fs::path FromEnv(const char* name)
{
    const char* value = std::getenv(name);
    return (value && *value) ? fs::path(value) : fs::path();
}

fs::path Home()
{
    fs::path home = FromEnv("HOME");
    return home.empty() ? fs::path("/tmp") : home;
}

// $XDG_<kind>_HOME or its documented default below the home folder.
fs::path XdgDir(const char* variable, const char* fallback)
{
    fs::path dir = FromEnv(variable);
    if (dir.empty() || dir.is_relative())
        dir = Home() / fallback;
    return dir / "quorlin";
}

} // namespace

fs::path ExecutableDir()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

bool PortableMode()
{
    std::error_code ec;
    return fs::is_regular_file(ExecutableDir() / "Printer.ini", ec);
}

fs::path ConfigDir()
{
    if (fs::path dir = FromEnv("QUORLIN_CONFIG_DIR"); !dir.empty())
        return dir;
    if (PortableMode())
        return ExecutableDir();
    return XdgDir("XDG_CONFIG_HOME", ".config");
}

fs::path SettingsFile()
{
    return ConfigDir() / "Printer.ini";
}

fs::path LogDir()
{
    if (fs::path dir = FromEnv("QUORLIN_LOG_DIR"); !dir.empty())
        return dir;
    if (PortableMode())
        return ExecutableDir() / "logs";
    return XdgDir("XDG_STATE_HOME", ".local/state") / "logs";
}

fs::path LogFile()
{
    return LogDir() / "app.log";
}

fs::path DataDir()
{
    if (fs::path dir = FromEnv("QUORLIN_DATA_DIR"); !dir.empty())
        return dir;
    // Installed as <prefix>/bin and <prefix>/share/quorlin; the build tree has the same shape.
    return (ExecutableDir() / ".." / "share" / "quorlin").lexically_normal();
}

fs::path CacheDir()
{
    if (fs::path dir = FromEnv("QUORLIN_CACHE_DIR"); !dir.empty())
        return dir;
    return XdgDir("XDG_CACHE_HOME", ".cache");
}

fs::path PluginDir()
{
    // Deliberately not overridable: the language library is code, and it is only ever loaded
    // from beside the program.
    return (ExecutableDir() / ".." / "lib" / "quorlin").lexically_normal();
}

} // namespace quorlin::paths
