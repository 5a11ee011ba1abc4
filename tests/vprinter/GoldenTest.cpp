// Hand-written byte streams render to committed pictures and events. To accept a deliberate
// change of the rendering, run with QUORLIN_UPDATE_GOLDEN=1, look at the new pictures, commit.
#include "VprinterTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quorlin::vprinter::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::string_literals;

std::string TextStream()
{
    return "\x1b@"
           "Font A 0123456789\n"
           "\x1bM\x01"
           "Font B is smaller\n"
           "\x1bM\x00"
           "\x1b!\x08"
           "Bold\n"
           "\x1b!\x80"
           "Underlined\n"
           "\x1b!\x30"
           "Double\n"
           "\x1b!\x00"
           "\x1d!\x21"
           "3x2\n"
           "\x1d!\x00"
           "\x1b"
           "a\x01"
           "centre\n"
           "\x1b"
           "a\x02"
           "right\n"
           "\x1b"
           "a\x00"
           "\xd6\xd0\xce\xc4 GBK\n" // two Chinese characters in double-byte mode
           "\x1c."
           "\x9c\x20 PC437 pound\n"
           "\x1bJ\x18"
           "\x1dV\x00"s;
}

std::string RasterStream()
{
    // GS v 0, 32 x 16 dots: a checkerboard of 4-dot squares, then the same at four times the area.
    std::string data;
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 4; ++col)
            data += static_cast<char>((row / 4) % 2 ? 0x0F : 0xF0);
    return "\x1b@" + Hex("1d 76 30 00 04 00 10 00") + data + "\n" + Hex("1d 76 30 03 04 00 10 00") + data + "\n" +
           Hex("1b 61 01 1d 76 30 31 04 00 10 00") + data + Hex("1d 56 41 10");
}

std::string LogoStream()
{
    // FS q with two logos: 16 x 8 dots (a descending diagonal) and 8 x 16 dots (a frame).
    std::string first;
    for (int col = 0; col < 16; ++col)
        first += static_cast<char>(0x80 >> (col % 8));
    std::string second;
    for (int col = 0; col < 8; ++col)
        second += col == 0 || col == 7 ? Hex("ff ff") : Hex("80 01");
    std::string out = Hex("1c 71 02 02 00 01 00") + first + Hex("01 00 02 00") + second;
    // Print logo 1 in the four sizes, then logo 2, each after ESC @ like the logo dialog does.
    for (const char* mode : {"00", "01", "02", "03"})
        out += Hex("1b 40 1b 61 01 1d 54 1c 70 01") + Hex(mode) + Hex("0a");
    out += Hex("1c 70 02 30 1c 70 03 30") + Hex("1d 56 42 00");
    return out;
}

std::string GraphicStream()
{
    // GS ( L: define "AB" as 24 x 16 dots (a bar across the middle), print it 1x1 and 2x2, delete
    // it, and try to print it once more.
    std::string data;
    for (int row = 0; row < 16; ++row)
        data += row >= 6 && row < 10 ? Hex("ff ff ff") : Hex("81 00 81");
    return Hex("1d 28 4c 3b 00 30 43 30 41 42 01 18 00 10 00 31") + data +
           Hex("1b 40 1b 61 01 1d 28 4c 06 00 30 45 41 42 01 01 0a") + Hex("1d 28 4c 06 00 30 45 41 42 02 02 0a") +
           Hex("1d 28 4c 04 00 30 42 41 42") + Hex("1d 28 4c 06 00 30 45 41 42 01 01") + Hex("1d 56 01");
}

std::string QrStream()
{
    // The short form with module 7, level L and "Welcome pos test", then the standard form
    // centred with module 4, level M and "HELLO".
    return Hex("1b 40 0a 1d 28 6b 30 67 07") + Hex("1d 28 6b 30 69 48") + Hex("1d 28 6b 30 80 11 00") +
           "Welcome pos test" + std::string(1, '\0') + Hex("1d 28 6b 30 81 1b 4a c8") + Hex("1b 61 01") +
           Hex("1d 28 6b 04 00 31 41 32 00") + Hex("1d 28 6b 03 00 31 43 04") + Hex("1d 28 6b 03 00 31 45 31") +
           Hex("1d 28 6b 08 00 31 50 30") + "HELLO" + Hex("1d 28 6b 03 00 31 51 30") + Hex("1b 4a 30 1d 56 00");
}

std::string BarcodeStream()
{
    return Hex("1b 40 1b 61 01 1d 48 02 1d 77 02 1d 68 3c") + Hex("1d 6b 41 0b") + "01234567890" + "\n" +
           Hex("1d 6b 02") + "012345678901" + std::string(1, '\0') + "\n" + Hex("1d 48 03 1d 6b 45 07") + "0123456" +
           "\n" + Hex("1d 48 00 1d 77 03 1d 6b 49 0a") + "{B01234567" + "\n" + Hex("1d 56 00");
}

struct GoldenCase {
    const char* name;
    std::string (*stream)();
};

void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

const GoldenCase kCases[] = {
    {"text", TextStream},       {"raster", RasterStream}, {"logo", LogoStream},
    {"graphic", GraphicStream}, {"qr", QrStream},         {"barcode", BarcodeStream},
};

fs::path GoldenDir()
{
    return fs::path(QUORLIN_SOURCE_DIR) / "tests/vprinter/golden";
}

std::vector<json> ReadJsonLines(const fs::path& file)
{
    std::vector<json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            out.push_back(json::parse(line));
    return out;
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, RendersTheCommittedReceiptAndEvents)
{
    const auto& c = GetParam();
    Bench bench;
    bench.Feed(c.stream());
    ASSERT_EQ(bench.receipts.size(), 1u) << "each stream ends with exactly one cut";
    const Bitmap& got = bench.receipts[0].image;
    const fs::path png = GoldenDir() / (std::string(c.name) + ".png");
    const fs::path events = GoldenDir() / (std::string(c.name) + ".events.jsonl");
    if (std::getenv("QUORLIN_UPDATE_GOLDEN")) {
        ASSERT_TRUE(WritePng(got, png));
        std::ofstream out(events);
        for (const auto& e : bench.events)
            out << e.dump() << '\n';
    }
    const auto expected = ReadPng(png);
    ASSERT_TRUE(expected) << "missing " << png;
    EXPECT_EQ(got.width, expected->width);
    EXPECT_EQ(got.height, expected->height);
    if (got.width == expected->width && got.height == expected->height) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < got.dots.size(); ++i)
            differing += got.dots[i] != expected->dots[i];
        EXPECT_EQ(differing, 0u) << "dots differ from " << png;
    }
    EXPECT_EQ(json(bench.events), json(ReadJsonLines(events)));
}

INSTANTIATE_TEST_SUITE_P(Streams, Golden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorlin::vprinter::test
