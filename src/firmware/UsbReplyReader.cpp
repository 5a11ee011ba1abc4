#include "firmware/UsbReplyReader.h"

#include <algorithm>

namespace quorlin::firmware {

UsbReplyReader::UsbReplyReader(ReadFunction read) : m_read(std::move(read)), m_thread([this] { Run(); }) {}

UsbReplyReader::~UsbReplyReader()
{
    m_running = false;
    m_thread.join();
}

void UsbReplyReader::Run()
{
    std::array<std::uint8_t, kCapacity> chunk{};
    while (m_running) {
        const long n = m_read(chunk, kReadSlice);
        if (n < 0) {
            m_failed = true;
            return;
        }
        const auto got = static_cast<std::size_t>(n);
        std::lock_guard lock(m_lock);
        const std::size_t kept = std::min(got, kCapacity - m_count);
        std::copy_n(chunk.begin(), kept, m_buffer.begin() + static_cast<std::ptrdiff_t>(m_count));
        m_count += kept;
        m_dropped += got - kept;
    }
}

std::size_t UsbReplyReader::Count() const
{
    std::lock_guard lock(m_lock);
    return m_count;
}

std::size_t UsbReplyReader::Take(std::span<std::uint8_t> out)
{
    std::lock_guard lock(m_lock);
    const std::size_t n = std::min(out.size(), m_count);
    std::copy_n(m_buffer.begin(), n, out.begin());
    m_count = 0;
    return n;
}

void UsbReplyReader::Discard()
{
    std::lock_guard lock(m_lock);
    m_count = 0;
}

std::uint64_t UsbReplyReader::Dropped() const
{
    std::lock_guard lock(m_lock);
    return m_dropped;
}

} // namespace quorlin::firmware
