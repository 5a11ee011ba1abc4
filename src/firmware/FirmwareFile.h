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

    // Empty once the file has been moved away.
    std::span<const std::uint8_t> Bytes() const { return {m_bytes.get(), m_bytes ? m_bytes.get_deleter().size : 0}; }

private:
    struct Unmap {
        std::size_t size = 0;
        void operator()(std::uint8_t* bytes) const;
    };
    using Memory = std::unique_ptr<std::uint8_t[], Unmap>;

    explicit FirmwareFile(Memory bytes) : m_bytes(std::move(bytes)) {}

    Memory m_bytes;
};

} // namespace quorlin::firmware
