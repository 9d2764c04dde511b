/*
 * Reads a JPEG's CMYK samples with libjpeg so tests can check the inks a writer stored. libjpeg
 * errors are routed through a longjmp back into readCmykJpeg, which then gives an empty result
 * instead of ending the process.
 */
#pragma once
// A CMYK JPEG's inks read back through libjpeg itself.

#include <QFile>
#include <QString>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

// base must be the first member, because the error handler casts libjpeg's error-manager pointer
// back to JpegErrors to reach jump.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// A CMYK JPEG's samples as stored (Adobe's: 255 is no ink); empty when it is not CMYK.
inline std::vector<uint8_t> readCmykJpeg(const QString& path, bool* adobe)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    // libjpeg's default error_exit ends the process. This handler jumps back to the setjmp below
    // instead.
    errors.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); };
    std::vector<uint8_t> out;
    // setjmp returns nonzero only after a libjpeg error, and that path gives an empty vector.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    // For a file that is not CMYK, out stays empty and *adobe is not written.
    if (info.jpeg_color_space == JCS_CMYK) {
        *adobe = info.saw_Adobe_marker;
        info.out_color_space = JCS_CMYK;
        jpeg_start_decompress(&info);
        out.resize(size_t(info.output_width) * info.output_height * 4);
        while (info.output_scanline < info.output_height) {
            // Each scanline is decoded directly into its place in out, four bytes per pixel.
            JSAMPROW row = out.data() + size_t(info.output_scanline) * info.output_width * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return out;
}
