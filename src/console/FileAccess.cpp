#include "console/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace quorlin {
namespace {

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "a special file";
}

} // namespace

OpenedFile OpenRegularFile(const std::filesystem::path& path)
{
    OpenedFile file;
    file.fd.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!file.fd.valid() || ::fstat(file.fd.get(), &st) != 0) {
        file.why = strerrordesc_np(errno) ? strerrordesc_np(errno) : "cannot be opened";
        file.fd.reset();
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.why = std::string(KindOf(st.st_mode)) + ", not a regular file";
        file.fd.reset();
        return file;
    }
    // Regular files never block; clearing the flag keeps reads plain.
    ::fcntl(file.fd.get(), F_SETFL, O_RDONLY);
    file.size = static_cast<std::uint64_t>(st.st_size);
    return file;
}

} // namespace quorlin
