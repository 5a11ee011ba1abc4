// Every decoder against ImageMagick's reading of the same files (made by make_corpus.sh at test
// time): the same size and the same dots, exactly for lossless formats.
#include "imaging/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using quorlin::imaging::DecodeImageFile;
using quorlin::imaging::DetectFormat;
using quorlin::imaging::ImageFormat;

struct CorpusCase {
    const char* file;
    ImageFormat format;
    int tolerance; // largest difference allowed in a colour channel
    int alphaTolerance = 0;
};

std::ostream& operator<<(std::ostream& os, const CorpusCase& c)
{
    return os << c.file;
}

// Made by the imaging_corpus_setup test; QUORLIN_IMAGING_CORPUS names another folder.
std::string CorpusDir()
{
    const char* dir = std::getenv("QUORLIN_IMAGING_CORPUS");
    return dir ? dir : QUORLIN_IMAGING_CORPUS;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DecoderCorpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(DecoderCorpus, MatchesImageMagick)
{
    const CorpusCase& c = GetParam();
    const std::string path = CorpusDir() + "/" + c.file;
    const std::string stem = path.substr(0, path.rfind('.'));
    const std::string reference = ReadText(stem + ".rgba");
    ASSERT_FALSE(reference.empty()) << "no reference for " << c.file << " in " << CorpusDir();
    int width = 0, height = 0;
    std::istringstream(ReadText(stem + ".size")) >> width >> height;

    const auto bytes = quorlin::imaging::ReadFileBytes(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(DetectFormat(*bytes), c.format);
    const auto img = DecodeImageFile(path);
    ASSERT_TRUE(img) << c.file << " did not decode";
    ASSERT_EQ(img->width, width);
    ASSERT_EQ(img->height, height);
    ASSERT_EQ(img->rgba.size() * 2, reference.size());

    int worst = 0, worstAt = -1;
    for (std::size_t i = 0; i < img->rgba.size(); i += 4) {
        int ref[4];
        for (int ch = 0; ch < 4; ++ch) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(reference.data()) + (i + ch) * 2;
            ref[ch] = ((p[0] << 8 | p[1]) * 255 + 32767) / 65535;
        }
        const std::uint8_t* got = img->rgba.data() + i;
        // A fully transparent dot has no colour worth comparing.
        const int channels = ref[3] == 0 && got[3] == 0 ? 0 : 3;
        const int alphaDiff = std::abs(ref[3] - got[3]);
        int diff = alphaDiff > c.alphaTolerance ? 1000 : 0;
        for (int ch = 0; ch < channels; ++ch)
            diff = std::max(diff, std::abs(ref[ch] - got[ch]));
        if (diff > worst) {
            worst = diff;
            worstAt = static_cast<int>(i / 4);
        }
    }
    EXPECT_LE(worst, c.tolerance) << "dot " << worstAt % width << "," << worstAt / width;
}

// ImageMagick reads a set one-bit alpha as half opacity; a set bit means an opaque dot.
constexpr int kOneBitAlpha = 127;
// libtiff cuts 16-bit colour map entries to 8 bits where ImageMagick rounds them.
constexpr int kTiffColourMap = 1;
// Colours stored multiplied by their alpha come back within one level when divided out.
constexpr int kPremultiplied = 1;
// JPEG decoders may differ by a few levels (IDCT and colour conversion rounding).
constexpr int kJpeg = 4;

INSTANTIATE_TEST_SUITE_P(
    Formats, DecoderCorpus,
    testing::Values(
        CorpusCase{"bmp1.bmp", ImageFormat::Bmp, 0}, CorpusCase{"bmp4.bmp", ImageFormat::Bmp, 0},
        CorpusCase{"bmp8.bmp", ImageFormat::Bmp, 0}, CorpusCase{"bmp16.bmp", ImageFormat::Bmp, 0},
        CorpusCase{"bmp24.bmp", ImageFormat::Bmp, 0}, CorpusCase{"bmp32.bmp", ImageFormat::Bmp, 0},
        CorpusCase{"bmp32a.bmp", ImageFormat::Bmp, 0}, CorpusCase{"bmp_565.bmp", ImageFormat::Bmp, 0},
        CorpusCase{"bmp_1555.bmp", ImageFormat::Bmp, 0, kOneBitAlpha}, CorpusCase{"bmp_rle4.bmp", ImageFormat::Bmp, 0},
        CorpusCase{"bmp_rle8.bmp", ImageFormat::Bmp, 0}, CorpusCase{"bmp_os2.bmp", ImageFormat::Bmp, 0},
        CorpusCase{"bmp_topdown.bmp", ImageFormat::Bmp, 0}, CorpusCase{"ico_bmp.ico", ImageFormat::Ico, 0},
        CorpusCase{"ico_alpha.ico", ImageFormat::Ico, 0}, CorpusCase{"ico_png.ico", ImageFormat::Ico, 0},
        CorpusCase{"tga15.tga", ImageFormat::Tga, 0}, CorpusCase{"tga24.tga", ImageFormat::Tga, 0},
        CorpusCase{"tga32.tga", ImageFormat::Tga, 0}, CorpusCase{"tga_gray.tga", ImageFormat::Tga, 0},
        CorpusCase{"tga_map.tga", ImageFormat::Tga, 0}, CorpusCase{"tga_topdown.tga", ImageFormat::Tga, 0},
        CorpusCase{"tga_rle24.tga", ImageFormat::Tga, 0}, CorpusCase{"tga_rle32.tga", ImageFormat::Tga, 0},
        CorpusCase{"tga_rle_map.tga", ImageFormat::Tga, 0}, CorpusCase{"tga_rle_gray.tga", ImageFormat::Tga, 0},
        CorpusCase{"pcx1.pcx", ImageFormat::Pcx, 0}, CorpusCase{"pcx4.pcx", ImageFormat::Pcx, 0},
        CorpusCase{"pcx8.pcx", ImageFormat::Pcx, 0}, CorpusCase{"pcx24.pcx", ImageFormat::Pcx, 0},
        CorpusCase{"wbmp.wbmp", ImageFormat::Wbmp, 0}, CorpusCase{"gif.gif", ImageFormat::Gif, 0},
        CorpusCase{"gif_interlaced.gif", ImageFormat::Gif, 0}, CorpusCase{"gif_transparent.gif", ImageFormat::Gif, 0},
        CorpusCase{"jpeg.jpg", ImageFormat::Jpeg, kJpeg}, CorpusCase{"jpeg_progressive.jpg", ImageFormat::Jpeg, kJpeg},
        CorpusCase{"jpeg_gray.jpg", ImageFormat::Jpeg, kJpeg}, CorpusCase{"jpeg_cmyk.jpg", ImageFormat::Jpeg, kJpeg},
        CorpusCase{"png_rgb.png", ImageFormat::Png, 0}, CorpusCase{"png_rgba.png", ImageFormat::Png, 0},
        CorpusCase{"png_rgb16.png", ImageFormat::Png, 0}, CorpusCase{"png_rgba16.png", ImageFormat::Png, 0},
        CorpusCase{"png_palette.png", ImageFormat::Png, 0}, CorpusCase{"png_palette4.png", ImageFormat::Png, 0},
        CorpusCase{"png_palette_trns.png", ImageFormat::Png, 0}, CorpusCase{"png_gray1.png", ImageFormat::Png, 0},
        CorpusCase{"png_gray2.png", ImageFormat::Png, 0}, CorpusCase{"png_gray4.png", ImageFormat::Png, 0},
        CorpusCase{"png_gray8.png", ImageFormat::Png, 0}, CorpusCase{"png_gray16.png", ImageFormat::Png, 0},
        CorpusCase{"png_gray_alpha.png", ImageFormat::Png, 0}, CorpusCase{"png_interlaced.png", ImageFormat::Png, 0},
        CorpusCase{"tiff_none.tif", ImageFormat::Tiff, 0}, CorpusCase{"tiff_lzw.tif", ImageFormat::Tiff, 0},
        CorpusCase{"tiff_gray.tif", ImageFormat::Tiff, 0},
        CorpusCase{"tiff_palette.tif", ImageFormat::Tiff, kTiffColourMap},
        CorpusCase{"tiff_tiled.tif", ImageFormat::Tiff, 0}, CorpusCase{"tiff_alpha.tif", ImageFormat::Tiff, 0},
        CorpusCase{"tiff_assoc.tif", ImageFormat::Tiff, kPremultiplied},
        CorpusCase{"jp2.jp2", ImageFormat::Jpeg2000, 0}, CorpusCase{"j2k.j2k", ImageFormat::Jpeg2000, 0},
        CorpusCase{"mng.mng", ImageFormat::Mng, 0}),
    [](const testing::TestParamInfo<CorpusCase>& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

} // namespace
