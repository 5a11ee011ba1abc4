#include "link/ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace quorlin {

std::optional<std::span<const std::uint8_t>> MemorySource::Next()
{
    const auto piece = m_bytes.subspan(m_given, std::min(kPiece, m_bytes.size() - m_given));
    m_given += piece.size();
    return piece;
}

bool MemorySource::Rewind()
{
    m_given = 0;
    return true;
}

FileSource::FileSource(const std::filesystem::path& path) : m_file(OpenRegularFile(path)), m_left(m_file.size) {}

std::optional<std::span<const std::uint8_t>> FileSource::Next()
{
    // Only the size found at opening is sent, so a file that grows meanwhile cannot make the send
    // endless, and one that shrinks is a read failure rather than a short block reported whole.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(m_left, kPiece));
    m_piece.resize(want);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(m_file.fd.get(), m_piece.data() + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    m_left -= got;
    return std::span<const std::uint8_t>(m_piece.data(), got);
}

bool FileSource::Rewind()
{
    m_left = m_file.size;
    return ::lseek(m_file.fd.get(), 0, SEEK_SET) == 0;
}

} // namespace quorlin
