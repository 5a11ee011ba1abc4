// A firmware file read whole into memory, once: the check and the transfer both work on these
// bytes, so the file that was checked is the file that is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace quorlin::firmware {

enum class LoadProblem {
    None,
    Missing,    // nothing by that name (a dangling link too)
    NotAFile,   // a folder, device or FIFO
    Size,       // outside the sizes a firmware file can have; nothing was read
    Unreadable, // opening or reading failed (`error` holds errno), or the file changed meanwhile
};

class FirmwareFile {
public:
    // Reads the file that `path` names, following links. On failure returns nothing and says
    // why in `problem`, with the errno of a failed open or read in `error` (0 otherwise).
    static std::optional<FirmwareFile> Load(const std::filesystem::path& path, LoadProblem& problem, int& error);

    std::span<const std::uint8_t> Bytes() const { return {m_bytes.get(), m_size}; }

private:
    FirmwareFile(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size) : m_bytes(std::move(bytes)), m_size(size) {}

    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_size = 0;
};

} // namespace quorlin::firmware
