#pragma once

#include <unistd.h>
#include <utility>

namespace quorlin::link {

// Owns one file descriptor (device node or socket); -1 is the closed value.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }

    // Closes the descriptor (if any) and takes `fd`; returns the close result, -1 when nothing was open.
    int reset(int fd = -1)
    {
        const int old = std::exchange(m_fd, fd);
        return old >= 0 ? ::close(old) : -1;
    }

private:
    int m_fd = -1;
};

} // namespace quorlin::link
