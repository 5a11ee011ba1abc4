// Damaged and hostile picture files: each is refused, none crashes or allocates what it claims.
#include "imaging/Decoders.h"
#include "imaging/MonoBitmap.h"

#include "TestPictures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace quorlin::imaging;
using namespace quorlin::test;
using File = std::vector<std::uint8_t>;

void Put16(File& b, std::size_t at, unsigned v)
{
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

void Put32(File& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}

File SmallBmp()
{
    return Bmp24(5, 4, [](int x, int y) { return Rgb{std::uint8_t(x * 40), std::uint8_t(y * 60), 7}; });
}

// 8-bit BMP of 4 x 2 dots with a palette of `colours` entries and the dot indexes given.
File IndexedBmp(int colours, std::uint8_t index, std::uint32_t compression = 0, const File& rle = {})
{
    File b = Bmp24(4, 2, [](int, int) { return Rgb{}; });
    b.resize(54);
    b[28] = 8;
    Put32(b, 30, compression);
    Put32(b, 46, colours);
    for (int i = 0; i < colours; ++i)
        b.insert(b.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
    Put32(b, 10, static_cast<std::uint32_t>(b.size()));
    if (compression == 0)
        b.insert(b.end(), 8, index);
    else
        b.insert(b.end(), rle.begin(), rle.end());
    return b;
}

File Pcx8(int width, int height, const File& data)
{
    File b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    Put16(b, 8, width - 1);
    Put16(b, 10, height - 1);
    b[65] = 1;
    Put16(b, 66, (width + 1) / 2 * 2);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

File Gif(const File& lzw)
{
    File b{'G',
           'I',
           'F',
           '8',
           '9',
           'a',
           4,
           0,
           4,
           0,
           0x80,
           0,
           0,
           0,
           0,
           0,
           255,
           255,
           255,
           0x2C,
           0,
           0,
           0,
           0,
           4,
           0,
           4,
           0,
           0,
           2,
           static_cast<std::uint8_t>(lzw.size())};
    b.insert(b.end(), lzw.begin(), lzw.end());
    b.insert(b.end(), {0, 0x3B});
    return b;
}

TEST(Decoders, HugeClaimsAreRefusedBeforeAllocating)
{
    File bmp = SmallBmp();
    Put32(bmp, 18, 100000);
    Put32(bmp, 22, 100000);
    File pcx = Pcx8(1, 1, {0});
    Put16(pcx, 8, 0xFFFF);
    Put16(pcx, 10, 0xFFFF);
    Put16(pcx, 66, 0xFFFF);
    File tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 24, 0, 1, 2, 3};
    File wbmp{0, 0, 0x86, 0x8D, 0x20, 0x86, 0x8D, 0x20, 0xFF}; // 100000 x 100000
    File gif = Gif({0x84, 0x8F, 0xA9, 0x00});
    Put16(gif, 24, 0xFFFF);
    Put16(gif, 26, 0xFFFF);
    const std::tuple<const char*, File, RowDecoder> cases[] = {{"bmp", bmp, DecodeBmp},
                                                               {"pcx", pcx, DecodePcx},
                                                               {"tga", tga, DecodeTga},
                                                               {"wbmp", wbmp, DecodeWbmp},
                                                               {"gif", gif, DecodeGif}};
    for (const auto& [name, file, decode] : cases)
        EXPECT_FALSE(DecodeWith(decode, file)) << name;
    // Without a signature, a header that does not fit its file is not taken for a picture at all.
    EXPECT_EQ(DetectFormat(tga), ImageFormat::Unknown);
    EXPECT_EQ(DetectFormat(wbmp), ImageFormat::Unknown);
}

TEST(Decoders, PixelLimitIsCheckedBeforeAllocating)
{
    SetPixelLimit(100);
    Image img;
    EXPECT_TRUE(img.allocate(10, 10));
    EXPECT_FALSE(img.allocate(11, 10));
    EXPECT_FALSE(DecodeImage(Bmp24(11, 10, Black)));
    SetPixelLimit(kDefaultPixelLimit);
    EXPECT_TRUE(DecodeImage(Bmp24(11, 10, Black)));
}

void PutBe32(File& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(File& b, const char* type, const File& body)
{
    PutBe32(b, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), body.begin(), body.end());
    PutBe32(b, static_cast<std::uint32_t>(crc32(0, b.data() + start, static_cast<uInt>(b.size() - start))));
}

// A 16 x 16 MNG frame showing one embedded, all-black RGB image of side x side dots.
File MngWithEmbeddedImage(std::uint32_t side)
{
    File mng{0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    File mhdr;
    for (const std::uint32_t v : {16u, 16u, 1u, 0u, 0u, 0u, 1u})
        PutBe32(mhdr, v);
    PutChunk(mng, "MHDR", mhdr);
    File ihdr;
    PutBe32(ihdr, side);
    PutBe32(ihdr, side);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    PutChunk(mng, "IHDR", ihdr);
    const File rows((1 + 3 * side) * side, 0);
    File idat(compressBound(static_cast<uLong>(rows.size())));
    uLongf packed = static_cast<uLongf>(idat.size());
    compress(idat.data(), &packed, rows.data(), static_cast<uLong>(rows.size()));
    idat.resize(packed);
    PutChunk(mng, "IDAT", idat);
    PutChunk(mng, "IEND", {});
    PutChunk(mng, "MEND", {});
    return mng;
}

TEST(Decoders, MngEmbeddedImagesAreHeldToTheMemoryBudget)
{
    // The frame is small; the embedded image behind it is what the library would allocate.
    SetPixelLimit(std::uint64_t{1} << 16);
    const auto small = DecodeImage(MngWithEmbeddedImage(16));
    const auto large = DecodeImage(MngWithEmbeddedImage(2048));
    SetPixelLimit(kDefaultPixelLimit);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 16);
    EXPECT_EQ(small->row(15)[3], 0xFF);
    EXPECT_FALSE(large);
    EXPECT_TRUE(DecodeImage(MngWithEmbeddedImage(2048)));
}

TEST(Decoders, TruncatedFilesAreRefused)
{
    const File bmp = SmallBmp();
    ASSERT_TRUE(DecodeWith(DecodeBmp, bmp));
    EXPECT_FALSE(DecodeWith(DecodeBmp, File(bmp.begin(), bmp.end() - 20)));
    EXPECT_FALSE(DecodeWith(DecodeBmp, File(bmp.begin(), bmp.begin() + 30)));
    // RLE8 stream that stops before its end-of-picture mark.
    EXPECT_TRUE(DecodeWith(DecodeBmp, IndexedBmp(2, 0, 1, {4, 1, 0, 0, 4, 0, 0, 1})));
    EXPECT_FALSE(DecodeWith(DecodeBmp, IndexedBmp(2, 0, 1, {4, 1, 0, 0, 4})));
    const File tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_FALSE(DecodeWith(DecodeTga, tga));
    EXPECT_FALSE(DecodeWith(DecodePcx, Pcx8(4, 4, {0xC4, 1, 0xC4, 2})));
}

TEST(Decoders, PaletteIndexOutOfRangeIsRefused)
{
    EXPECT_TRUE(DecodeWith(DecodeBmp, IndexedBmp(8, 7)));
    EXPECT_FALSE(DecodeWith(DecodeBmp, IndexedBmp(2, 7)));
    EXPECT_FALSE(DecodeWith(DecodeBmp, IndexedBmp(2, 0, 1, {4, 9, 0, 1})));
}

TEST(Decoders, PcxRunsMayCrossLinesButNotTheEnd)
{
    // 3 x 2 dots, 4 bytes a line: one run of 8 fills both lines.
    const auto ok = DecodeWith(DecodePcx, Pcx8(3, 2, {0xC8, 0x00}));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->width, 3);
    EXPECT_FALSE(DecodeWith(DecodePcx, Pcx8(3, 2, {0xC6, 0x00, 0xC3, 0x00})));
    EXPECT_FALSE(DecodeWith(DecodePcx, Pcx8(3, 2, {0xFF, 0x00})));
}

TEST(Decoders, GifWithBadLzwStreamIsRefused)
{
    EXPECT_FALSE(DecodeWith(DecodeGif, Gif({0xFF, 0xFF, 0xFF, 0xFF})));
    EXPECT_FALSE(DecodeWith(DecodeGif, Gif({})));
}

TEST(Decoders, FormatComesFromContentNotName)
{
    TempDir dir;
    WriteBytes(dir / "logo.png", SmallBmp());
    const auto img = DecodeImageFile(dir / "logo.png");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 5);
    EXPECT_EQ(img->row(3)[4 * 4 + 0], 160); // x 4 -> red 160, bottom row
    EXPECT_EQ(img->row(3)[4 * 4 + 1], 180);
}

TEST(Decoders, HostileFilesGiveMinusOneFromMonoBitmap)
{
    TempDir dir;
    File bmp = SmallBmp();
    Put32(bmp, 18, 100000);
    Put32(bmp, 22, 100000);
    WriteBytes(dir / "huge.bmp", bmp);
    quorlin::MonoBitmap bitmap;
    EXPECT_EQ(bitmap.load(dir / "huge.bmp", quorlin::MonoBitmap::Layout::Column, 576), -1);
}

} // namespace

// Small files claiming 16000 x 16000 dots with data for a few rows (bench/hostile/make-hostile.py):
// each is refused, and decoding it never holds memory for what it only claims. Each runs in a
// child process so that its peak resident memory can be read on its own.
TEST(Decoders, HostileSizeClaimsAreRefusedWithoutBallooning)
{
    const std::filesystem::path folder = std::filesystem::path(QUORLIN_SOURCE_DIR) / "tests/imaging/hostile";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++files;
        const std::string path = entry.path().string();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The peak grows from what the child shares with this process at the start.
            rusage before{}, after{};
            ::getrusage(RUSAGE_SELF, &before);
            const auto bytes = ReadFileBytes(path);
            const bool refused = bytes && !DecodeGrey(*bytes, 576) && !DecodeGrey(*bytes, 0);
            ::getrusage(RUSAGE_SELF, &after);
            // The old whole-picture decoding took 1 to 2.5 GB here.
            ::_exit(!refused ? 1 : after.ru_maxrss - before.ru_maxrss > 100 * 1024 ? 2 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << path;
        EXPECT_NE(WEXITSTATUS(status), 1) << path << " was not refused";
        EXPECT_NE(WEXITSTATUS(status), 2) << path << " took more than 100 MB";
    }
    EXPECT_EQ(files, 13);
}
