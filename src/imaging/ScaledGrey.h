// The grey picture that the reduction to printer dots starts from: one byte a dot, transparent
// dots laid over white paper, scaled down to the printer's width while the file is decoded, so
// that memory follows the size of what is printed rather than what the file claims.
#pragma once

#include "imaging/Image.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quorlin::imaging {

// Memory that starts zeroed without being written (calloc: fresh pages from the system), and
// elements that are not written when the buffer is sized: the pages of a picture that a damaged
// file never reaches cost nothing.
template <class T> struct UntouchedZeroAllocator {
    using value_type = T;

    UntouchedZeroAllocator() = default;
    template <class U> UntouchedZeroAllocator(const UntouchedZeroAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (void* p = std::calloc(n, sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    template <class U> void construct(U*) noexcept {}
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const UntouchedZeroAllocator&, const UntouchedZeroAllocator&) { return true; }
};

// One grey byte a dot, rows from the top.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t, UntouchedZeroAllocator<std::uint8_t>> dots;
};

// Takes decoded rows and keeps the grey levels of the dots the scaled picture samples. A picture
// wider than maxWidth (when not 0) becomes maxWidth dots wide, keeping its proportions but at
// least one row high, by nearest neighbour with rows sampled counting from the bottom.
class ScaledGreySink : public RowSink {
public:
    explicit ScaledGreySink(int maxWidth) : maxWidth_(maxWidth) {}

    bool begin(int width, int height) override;
    bool wants(int y) const override;
    void put(int y, const std::uint8_t* dots, DotFormat format, int first, int step) override;

    GreyImage take() { return std::move(out_); }

private:
    int maxWidth_;
    int sourceWidth_ = 0;
    GreyImage out_;
    std::vector<int> sourceColumn_;    // empty when the width stays
    std::vector<int> sourceRow_;       // the source row of each output row, non-decreasing
    std::vector<std::uint8_t> gather_; // the sampled dots of one row
};

// The scaled grey picture of a picture file's bytes; empty when they cannot be decoded.
std::optional<GreyImage> DecodeGrey(std::span<const std::uint8_t> bytes, int maxWidth);

// The same from a picture already decoded.
GreyImage GreyLevels(const Image& picture, int maxWidth = 0);

// A colour value of a dot with alpha a laid over white paper.
inline std::uint8_t OverPaper(unsigned v, unsigned a)
{
    return static_cast<std::uint8_t>((v * a + 255 * (255 - a) + 127) / 255);
}

// Grey level of one dot: (306 r + 601 g + 117 b) >> 10 after laying it over white paper.
std::uint8_t GreyOf(const std::uint8_t* dot, DotFormat format);

} // namespace quorlin::imaging
