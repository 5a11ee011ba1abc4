// Small picture files made by the tests themselves: uncompressed 24-bit BMP, the simplest format
// the decoding layer reads, so a test controls every dot.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace quorlin::test {

using Rgb = std::array<std::uint8_t, 3>;

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline std::vector<std::uint8_t> Bmp24(int width, int height, const std::function<Rgb(int, int)>& colour)
{
    const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t dots = stride * height;
    std::vector<std::uint8_t> out{'B', 'M'};
    PutLe(out, 54 + dots, 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    for (const std::uint32_t v : {40u, std::uint32_t(width), std::uint32_t(height)})
        PutLe(out, v, 4);
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    for (int i = 0; i < 6; ++i)
        PutLe(out, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            out.insert(out.end(), {c[2], c[1], c[0]});
        }
        out.resize(out.size() + stride - width * 3, 0);
    }
    return out;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline std::string WriteBmp(const std::string& path, int width, int height, const std::function<Rgb(int, int)>& colour)
{
    WriteBytes(path, Bmp24(width, height, colour));
    return path;
}

inline Rgb Black(int, int)
{
    return {0, 0, 0};
}

} // namespace quorlin::test
