#include "HandBuilt.h"

#include "firmware/FirmwareWire.h"

namespace quorlin::firmware::test {

namespace {

void PutPattern(File& file, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        file[i] = static_cast<std::uint8_t>(i * 131 + 7);
}

std::uint32_t PlainWordSum(const File& file, std::size_t from, std::size_t to)
{
    std::uint32_t sum = 0;
    for (std::size_t i = from; i + 4 <= to; i += 4)
        sum += file[i] | file[i + 1] << 8 | file[i + 2] << 16 | static_cast<std::uint32_t>(file[i + 3]) << 24;
    return sum;
}

} // namespace

void PutLe32(File& file, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t PlainByteSum(const File& file, std::size_t from, std::size_t to)
{
    std::uint32_t sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += file[i];
    return sum;
}

File ShortHeader(std::size_t length, bool wordSum)
{
    File file(length);
    file[0] = 'T';
    file[1] = 'e';
    file[2] = 'z';
    file[3] = 'A';
    PutLe32(file, 4, static_cast<std::uint32_t>(length - 12));
    PutPattern(file, 8, length - 4);
    PutLe32(file, length - 4, wordSum ? PlainWordSum(file, 8, length - 4) : PlainByteSum(file, 8, length - 4));
    return file;
}

File Tagged(std::size_t length, std::string_view text)
{
    const std::size_t n = text.size();
    const std::size_t payload = length - n - 64;
    File file(length);
    for (std::size_t i = 0; i < 4; ++i)
        file[i] = static_cast<std::uint8_t>("KDMO"[i]);
    PutLe32(file, 4, static_cast<std::uint32_t>(payload));
    PutPattern(file, 8, 48);
    PutLe32(file, 48, static_cast<std::uint32_t>(n));
    for (std::size_t i = 48; i < 52; ++i)
        file[i] ^= kTextMask;
    for (std::size_t i = 0; i < n; ++i)
        file[52 + i] = static_cast<std::uint8_t>(text[i]) ^ kTextMask;
    PutLe32(file, 52 + n, PlainByteSum(file, 8, 52 + n));
    PutLe32(file, 56 + n, static_cast<std::uint32_t>(payload));
    PutPattern(file, 60 + n, length - 4);
    PutLe32(file, length - 4, PlainByteSum(file, 60 + n, length - 4));
    return file;
}

File LongHeader(std::size_t length, std::string_view type)
{
    File file(length);
    for (std::size_t i = 0; i < 4; ++i)
        file[i] = static_cast<std::uint8_t>(type[i]);
    for (std::size_t i = 4; i < 108; ++i)
        file[i] = static_cast<std::uint8_t>('a' + i % 26);
    PutLe32(file, 108, static_cast<std::uint32_t>(length - 116));
    PutPattern(file, 116, length);
    PutLe32(file, 112, PlainByteSum(file, 116, length));
    return file;
}

} // namespace quorlin::firmware::test
