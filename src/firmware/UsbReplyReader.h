// The USB printer's replies, collected on a thread of its own: a USB printer answers on a second
// handle that must be read while the transfer writes on the first.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

namespace quorlin::firmware {

class UsbReplyReader {
public:
    static constexpr std::size_t kCapacity = 256;
    // How long one read may wait: the thread notices within this time that it is to stop.
    static constexpr std::chrono::milliseconds kReadSlice{50};

    // Waits at most the given time; returns the count read, 0 when nothing came, -1 when the
    // handle failed.
    using ReadFunction = std::function<long(std::span<std::uint8_t>, std::chrono::milliseconds)>;

    // Starts the thread, which calls `read` until the object goes or `read` fails.
    explicit UsbReplyReader(ReadFunction read);
    // Stops the thread and waits for it (at most one read slice).
    ~UsbReplyReader();
    UsbReplyReader(const UsbReplyReader&) = delete;
    UsbReplyReader& operator=(const UsbReplyReader&) = delete;

    // Bytes waiting in the buffer.
    std::size_t Count() const;
    // Copies up to `out.size()` bytes from the start of the buffer, then empties the buffer;
    // returns the count copied.
    std::size_t Take(std::span<std::uint8_t> out);
    // Empties the buffer.
    void Discard();
    // True once the handle failed; the thread has then ended.
    bool Failed() const { return m_failed; }
    // Bytes that arrived while the buffer was full. They are read and thrown away, so that the
    // next reply does not start with the tail of one nobody took.
    std::uint64_t Dropped() const;

private:
    void Run();

    ReadFunction m_read;
    mutable std::mutex m_lock;
    std::array<std::uint8_t, kCapacity> m_buffer{};
    std::size_t m_count = 0;
    std::uint64_t m_dropped = 0;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_failed{false};
    std::thread m_thread; // last: it starts when every member above is ready
};

} // namespace quorlin::firmware
