#pragma once

#include "console/FileAccess.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The bytes of one send: a block in memory, or a file read piece by piece so that a file of any
// size goes out in bounded memory. Either way the printer receives the same bytes as from one
// block.
namespace quorlin {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // The next piece, an empty span at the end, or nullopt when reading failed (errno set). The
    // piece stays valid until the next call.
    virtual std::optional<std::span<const std::uint8_t>> Next() = 0;
    // Back to the first byte (the network send goes once more after a reconnection).
    virtual bool Rewind() = 0;
};

// A block in memory, given out in pieces of at most kPiece bytes so that a long block reports
// progress and can be stopped between pieces like a file.
class MemorySource final : public ByteSource {
public:
    static constexpr std::size_t kPiece = 256 * 1024;

    explicit MemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    std::optional<std::span<const std::uint8_t>> Next() override;
    bool Rewind() override;

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_given = 0;
};

class FileSource final : public ByteSource {
public:
    // Large enough that a big file costs few system calls, small enough to bound memory.
    static constexpr std::size_t kPiece = 4 << 20;

    // A regular file opened without blocking (see OpenRegularFile); valid() false with why()
    // saying why in words.
    explicit FileSource(const std::filesystem::path& path);
    bool valid() const { return m_file.valid(); }
    const std::string& why() const { return m_file.why; }

    std::uint64_t Size() const override { return m_file.size; }
    std::optional<std::span<const std::uint8_t>> Next() override;
    bool Rewind() override;

private:
    OpenedFile m_file;
    std::vector<std::uint8_t> m_piece;
    std::uint64_t m_left = 0;
};

} // namespace quorlin
