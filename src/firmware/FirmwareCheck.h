// The check of a firmware file: which of the three layouts it has, whether its lengths and sums
// hold, and the values the transfer takes from it. A plain function over the file's bytes; the
// caller reads or maps the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorlin::firmware {

// The file layouts, numbered as the printer's upgrade tools number them.
enum class FirmwareKind {
    ShortHeader = 0, // "Tez", length, payload, trailer; procedure A
    LongHeader = 1,  // 4-byte type, 104-byte header, length and sum, payload; procedure B
    Tagged = 2,      // "KDMO", masked text with the model list, payload, trailer; procedure A
};

inline constexpr std::size_t kMinFirmwareSize = 4096;
inline constexpr std::size_t kMaxFirmwareSize = 0x40000000;

// Why a file fails; one value per rule. Unchecked only in a result no check has filled.
enum class CheckFailure {
    None,
    Unchecked,
    Size,               // outside kMinFirmwareSize to kMaxFirmwareSize
    ShortLength,        // short-header: the length field is not L - 12
    ShortSum,           // short-header: the trailer is neither the byte sum nor the word sum
    TaggedBounds,       // tagged: the text or the fields after it run past the end
    TaggedHeaderSum,    // tagged: the first check value is not the byte sum of offsets 8 to 51 + N
    TaggedLength,       // tagged: the payload length is not L - N - 64
    TaggedEmptyPayload, // tagged: the payload length is zero
    TaggedPayloadSum,   // tagged: the trailer is not the payload's byte sum
    TaggedNoModelTag,   // tagged: the text has no "KDMOAppM"
    TaggedNoMcu,        // tagged: the model list text lacks "MCU"
    LongType,           // long-header: a zero byte in the file type
    LongLength,         // long-header: the length field is not L - 116
    LongSum,            // long-header: the payload check is not the payload's byte sum
};

// What a passed check leaves for the transfer.
struct FirmwareLayout {
    FirmwareKind kind = FirmwareKind::ShortHeader;
    // Where the payload starts: 8, 60 + N, or 116 for a long-header file.
    std::size_t dataStart = 0;
    // The payload's length; procedure A sends it in its length step, as the file stores it.
    std::uint32_t payloadLength = 0;
    // Short-header and tagged: the file's last four bytes; long-header: the payload check.
    std::uint32_t trailer = 0;
    // Tagged files only: the model list, in file order. Each character is one unmasked byte
    // (1 to 255), not UTF-8.
    std::vector<std::string> models;
};

struct CheckResult {
    CheckFailure failure = CheckFailure::Unchecked;
    FirmwareLayout layout; // meaningful only when ok()

    bool ok() const { return failure == CheckFailure::None; }
};

// Checks a whole firmware file held in memory. A file that starts with "Tez" or "KDMO" is
// judged by that layout alone; any other file is checked as a long-header file.
CheckResult CheckFirmware(std::span<const std::uint8_t> file);

// A short English description of a failure, for the log and the command line (a translation key).
const char* DescribeCheckFailure(CheckFailure failure);

// Sums as the files use them, modulo 2^32: of the bytes, and of the little-endian 32-bit words
// (a tail shorter than a word is left out). SumPayload gives both in one pass.
struct PayloadSums {
    std::uint32_t bytes = 0;
    std::uint32_t words = 0;
};
PayloadSums SumPayload(std::span<const std::uint8_t> bytes);
std::uint32_t ByteSum(std::span<const std::uint8_t> bytes);
std::uint32_t WordSum(std::span<const std::uint8_t> bytes);

std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t offset);

} // namespace quorlin::firmware
