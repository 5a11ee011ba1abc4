// JPEG through libjpeg-turbo, row by row: baseline and progressive, grey, colour and CMYK/YCCK
// files.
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
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Warnings are not printed. Data that ends early (the file, or a segment cut off by the next
// marker) stops the decoding there: the library would otherwise make up the rest of the picture
// in grey, row after row of a size the file only claims.
void OnJpegMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        OnJpegError(cinfo);
}

// Adobe files store CMYK inverted (255 = no ink), which the common writers all follow.
void CmykToRgb(const std::uint8_t* cmyk, int width, bool inverted, std::uint8_t* rgb)
{
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const int v = inverted ? cmyk[c] : 255 - cmyk[c];
            rgb[c] = static_cast<std::uint8_t>((v * k + 127) / 255);
        }
    }
}

// Holds no object with a destructor: a library error jumps straight back to the setjmp here.
bool DecodeInto(jpeg_decompress_struct& cinfo, JpegErrors& errors, Bytes file, RowSink& sink,
                std::vector<std::uint8_t>& row, std::vector<std::uint8_t>& rgb)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    cinfo.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_EXT_RGB;
    if (!BeginPicture(sink, cinfo.image_width, cinfo.image_height))
        return false;
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    row.resize(static_cast<std::size_t>(width) * cinfo.output_components);
    rgb.resize(cmyk ? static_cast<std::size_t>(width) * 3 : 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW out = row.data();
        if (jpeg_read_scanlines(&cinfo, &out, 1) != 1)
            return false;
        if (!sink.wants(y))
            continue;
        if (cmyk) {
            CmykToRgb(row.data(), width, cinfo.saw_Adobe_marker, rgb.data());
            sink.put(y, rgb.data(), DotFormat::Rgb);
        } else {
            sink.put(y, row.data(), grey ? DotFormat::Grey : DotFormat::Rgb);
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

} // namespace

bool DecodeJpeg(Bytes file, RowSink& sink)
{
    JpegErrors errors{};
    jpeg_decompress_struct cinfo{};
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = OnJpegError;
    errors.mgr.emit_message = OnJpegMessage;
    jpeg_create_decompress(&cinfo);
    std::vector<std::uint8_t> row, rgb;
    const bool ok = DecodeInto(cinfo, errors, file, sink, row, rgb);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

} // namespace quorlin::imaging
