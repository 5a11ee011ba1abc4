// Bounds-checked little/big-endian reads over a byte span for the decoders of our own.
// A read past the end yields zeros and marks the reader failed, so a decoder can read a whole
// header and check ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorlin::imaging {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data, std::size_t pos = 0) : data_(data), pos_(pos)
    {
        if (pos_ > data_.size())
            fail();
    }

    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }

    void seek(std::size_t pos)
    {
        if (pos > data_.size())
            fail();
        else
            pos_ = pos;
    }
    void skip(std::size_t n)
    {
        if (n > remaining())
            fail();
        else
            pos_ += n;
    }

    std::uint8_t u8()
    {
        if (pos_ >= data_.size()) {
            fail();
            return 0;
        }
        return data_[pos_++];
    }
    std::uint16_t u16le()
    {
        const std::uint16_t lo = u8();
        return static_cast<std::uint16_t>(lo | (u8() << 8));
    }
    std::uint32_t u32le()
    {
        const std::uint32_t lo = u16le();
        return lo | (static_cast<std::uint32_t>(u16le()) << 16);
    }
    std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }

    // The next n bytes; an empty span (and a failed reader) when fewer remain.
    std::span<const std::uint8_t> bytes(std::size_t n)
    {
        if (n > remaining()) {
            fail();
            return {};
        }
        auto out = data_.subspan(pos_, n);
        pos_ += n;
        return out;
    }

private:
    void fail()
    {
        ok_ = false;
        pos_ = data_.size();
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace quorlin::imaging
