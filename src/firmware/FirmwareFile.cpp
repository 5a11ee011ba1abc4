#include "firmware/FirmwareFile.h"

#include "firmware/FirmwareCheck.h"
#include "link/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin::firmware {

std::optional<FirmwareFile> FirmwareFile::Load(const std::filesystem::path& path, LoadProblem& problem, int& error)
{
    error = 0;
    // Non-blocking, so that a FIFO put in the file's place cannot hold the caller at the open.
    link::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        error = errno;
        problem = error == ENOENT || error == ENOTDIR ? LoadProblem::Missing : LoadProblem::Unreadable;
        if (error == EISDIR)
            problem = LoadProblem::NotAFile;
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        error = errno;
        problem = LoadProblem::Unreadable;
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = LoadProblem::NotAFile;
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size < kMinFirmwareSize || size > kMaxFirmwareSize) {
        problem = LoadProblem::Size;
        return std::nullopt;
    }
    // Memory of its own in large pages where the system allows: a file of hundreds of
    // megabytes would otherwise spend longer in page faults than in reading.
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        error = errno;
        problem = LoadProblem::Unreadable;
        return std::nullopt;
    }
    Memory bytes(static_cast<std::uint8_t*>(memory), Unmap{size});
    ::madvise(memory, size, MADV_HUGEPAGE);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd.get(), bytes.get() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0; // 0: the file became shorter while it was read
            problem = LoadProblem::Unreadable;
            return std::nullopt;
        }
        done += static_cast<std::size_t>(n);
    }
    // Held once and never written again: the transfer sends straight from these pages.
    ::mprotect(memory, size, PROT_READ);
    problem = LoadProblem::None;
    return FirmwareFile(std::move(bytes));
}

void FirmwareFile::Unmap::operator()(std::uint8_t* bytes) const
{
    ::munmap(bytes, size);
}

} // namespace quorlin::firmware
