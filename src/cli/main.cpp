// quorlinctl: the command-line front end on the same core as the window.
// Exit status: 0 success, 1 a printer operation failed, 2 usage error or bad input.

#include "console/Paths.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* kUsage = R"(usage: quorlinctl COMMAND [OPTIONS]

commands:
  paths        show where settings, logs and shipped data live
  --version    show the version
  --help       show this text
)";

int ShowPaths()
{
    using namespace quorlin::paths;
    std::printf("settings: %s\nlog:      %s\ndata:     %s\ncache:    %s\n", SettingsFile().c_str(), LogFile().c_str(),
                DataDir().c_str(), CacheDir().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::puts("quorlinctl " QUORLIN_VERSION);
        return 0;
    }
    if (command == "paths")
        return ShowPaths();
    std::fputs(kUsage, stderr);
    return 2;
}
