// A printer command under construction: a growing byte buffer with the append operations every
// command builder shares. Each returns the command so that calls chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin::vesk {

class BaseCommand {
public:
    BaseCommand() = default;
    BaseCommand(const BaseCommand&) = default;
    BaseCommand& operator=(const BaseCommand&) = default;

    // Appends length bytes; nothing when bytes is null.
    virtual BaseCommand& append(const std::uint8_t* bytes, std::size_t length);
    // Appends the low 8 bits of value.
    virtual BaseCommand& appendByte(int value);
    // Appends length bytes, last byte first; nothing when bytes is null.
    virtual BaseCommand& appendReversed(const std::uint8_t* bytes, std::size_t length);
    // Appends the bytes of text (zero bytes included) and, on request, one terminating zero.
    virtual BaseCommand& appendString(std::string_view text, bool withTerminator);
    // Appends the bytes written in hexadecimal: two digits make a byte, a space or the end closes
    // a single pending digit into a byte of its own, any other character ends the text (the
    // bytes read so far are kept, a pending single digit is dropped). Case does not matter.
    virtual BaseCommand& appendHex(std::string_view text);
    // Appends every byte of a file; nothing when it cannot be opened.
    virtual BaseCommand& appendFile(const std::string& path);

    virtual ~BaseCommand() = default;

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

protected:
    std::vector<std::uint8_t> bytes_;
};

} // namespace quorlin::vesk
