// JPEG through libjpeg-turbo: baseline and progressive, grey, colour and CMYK/YCCK files.
#include "imaging/Decoders.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace quorlin::imaging {

namespace {

struct JpegErrors {
    jpeg_error_mgr mgr; // first, so the library's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    bool truncated;
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Warnings are not printed; a stream that ends early counts as damaged rather than as a picture
// with a grey lower part.
void OnJpegMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegErrors*>(cinfo->err)->truncated = true;
}

// Adobe files store CMYK inverted (255 = no ink), which the common writers all follow.
void CmykRowToRgba(std::uint8_t* row, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, row += 4) {
        const int k = inverted ? row[3] : 255 - row[3];
        for (int c = 0; c < 3; ++c) {
            const int v = inverted ? row[c] : 255 - row[c];
            row[c] = static_cast<std::uint8_t>((v * k + 127) / 255);
        }
        row[3] = 0xFF;
    }
}

// Holds no object with a destructor: a library error jumps straight back to the setjmp here.
bool DecodeInto(jpeg_decompress_struct& cinfo, JpegErrors& errors, Bytes file, Image& img)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // libjpeg-turbo writes grey and colour pictures straight as RGBA with opaque alpha.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    if (static_cast<std::uint64_t>(cinfo.image_width) * cinfo.image_height > PixelLimit())
        return false;
    jpeg_start_decompress(&cinfo);
    if (!img.allocate(cinfo.output_width, cinfo.output_height))
        return false;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW row = img.row(y);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            return false;
        if (cmyk)
            CmykRowToRgba(row, img.width, cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&cinfo);
    return !errors.truncated;
}

} // namespace

std::optional<Image> DecodeJpeg(Bytes file)
{
    Image img;
    JpegErrors errors{};
    jpeg_decompress_struct cinfo{};
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = OnJpegError;
    errors.mgr.emit_message = OnJpegMessage;
    jpeg_create_decompress(&cinfo);
    const bool ok = DecodeInto(cinfo, errors, file, img);
    jpeg_destroy_decompress(&cinfo);
    if (!ok)
        return std::nullopt;
    return img;
}

} // namespace quorlin::imaging
