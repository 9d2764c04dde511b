/*
 * Decodes a CMYK or YCCK JPEG to its raw ink bytes with libjpeg, then converts those inks to sRGB
 * through the given CMYK profile. decodeInks fills a QImage of the final size with C, M, Y, K
 * bytes, so the conversion runs in place in that image and needs no second buffer. A fatal libjpeg
 * error becomes a longjmp back into decodeInks, which destroys the decompressor and reports
 * failure.
 */
#include "colour/cmykjpeg.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "colour/transform.h"
#include "base/parallel.h"

namespace colour {

namespace {

// Rows converted by one parallel task: 1000 rows make (1000 + 63) / 64 = 16 tasks, and the last
// one has 40 rows.
constexpr int kRowsPerPiece = 64;

// libjpeg's error manager with a jump target after it; errorExit reaches the target by casting
// info->err back to Errors, which works because base is the first member.
struct Errors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void errorExit(j_common_ptr info)
{
    // libjpeg's default error_exit ends the process; jumping back to the setjmp in decodeInks lets
    // one bad file fail on its own.
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

// Swallows libjpeg's warnings and messages so that a damaged file prints nothing.
void quiet(j_common_ptr) {}

// Decodes the inks into the picture's rows, 4 bytes a pixel, in place of
// the pixels they become. False for a file that is not CMYK or is damaged.
bool decodeInks(const QByteArray& bytes, QImage* picture, bool* inverted)
{
    jpeg_decompress_struct info{};
    Errors errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = errorExit;
    errors.base.output_message = quiet;
    // Every later libjpeg error lands here, with setjmp returning 1.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    // YCCK is accepted because asking for JCS_CMYK output makes libjpeg convert it; any other
    // colour space leaves ok false and nothing is decoded.
    bool ok = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (ok) {
        *inverted = info.saw_Adobe_marker;
        info.out_color_space = JCS_CMYK;
        jpeg_start_decompress(&info);
        *picture = QImage(int(info.output_width), int(info.output_height), QImage::Format_ARGB32);
        // ARGB32 has 4 bytes a pixel, which matches only a 4-component output; a null image, one
        // too large to allocate, also stops here.
        ok = !picture->isNull() && info.output_components == 4;
        while (ok && info.output_scanline < info.output_height) {
            JSAMPROW row = picture->scanLine(int(info.output_scanline));
            // Each scanline is written straight into its image row, so the picture's bytes hold C,
            // M, Y, K and not ARGB.
            ok = jpeg_read_scanlines(&info, &row, 1) == 1;
        }
        if (ok)
            jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return ok;
}

} // namespace

QImage decodeCmykJpeg(const QString& path, const Profile& profile)
{
    if (profile.space() != Space::Cmyk)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QImage picture;
    bool inverted = false;
    if (!decodeInks(bytes, &picture, &inverted))
        return {};
    // With the marker the inverted layout is used, so the transform reads 255 as no ink.
    const auto transform = Transform::get(profile, inverted ? Layout::InvertedCmyk8 : Layout::Cmyk8, Profile::srgb(),
                                          Layout::Argb32, Intent::Relative, true);
    if (!transform)
        return {};
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    const int width = picture.width(), height = picture.height();
    // Each task converts only its own rows in place, so the tasks share bits and stride without
    // any locking.
    parallel::forEach((height + kRowsPerPiece - 1) / kRowsPerPiece, [&](int i) {
        for (int y = i * kRowsPerPiece; y < std::min(height, (i + 1) * kRowsPerPiece); ++y) {
            auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
            transform->apply(row, row, width);
            for (int x = 0; x < width; ++x)   // the alpha byte still holds the black ink
                row[x] |= 0xFF000000u;
        }
    });
    return picture;
}

} // namespace colour
