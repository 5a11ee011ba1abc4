// Firmware files built byte by byte for the check tests, with sums computed here (not by the
// code under test), so that a fault in the check's sums cannot hide behind the same fault here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quorlin::firmware::test {

using File = std::vector<std::uint8_t>;

void PutLe32(File& file, std::size_t at, std::uint32_t value);
std::uint32_t PlainByteSum(const File& file, std::size_t from, std::size_t to); // [from, to)

// "Tez" + "A", length L - 12, a patterned payload, and its byte or word sum: `length` bytes.
File ShortHeader(std::size_t length, bool wordSum = false);
// "KDMO", P once more, 40 bytes, the masked `text` and its masked length, the first check
// value, P, a patterned payload that fills the file to `length` bytes, and its byte sum.
File Tagged(std::size_t length, std::string_view text);
// The type, a 104-byte header, the payload length and byte sum, a patterned payload.
File LongHeader(std::size_t length, std::string_view type = "QL80");

} // namespace quorlin::firmware::test
