/*
 * Holds the in-memory sink and the small helpers the file sinks share. ImageSink fills one picture
 * row by row from begin() until finish() checks that every row arrived. packRgb turns opaque
 * pixels into the byte order the RGB files store. openFile picks a file sink by the path's ending
 * through fileTypeForPath.
 */
#include "model/rowsink.h"

#include <cstring>

#include "model/imaging.h"
#include "model/vemodoc.h"

namespace lenticular {

bool ImageSink::begin(int width, int height, double dpi)
{
    m_image = img::create(width, height);
    // Starting again at the top row means a sink that is begun a second time refills its new
    // picture from row zero.
    m_next = 0;
    if (m_image.isNull())
        return fail(QStringLiteral("内存不足！"));
    img::setDpi(m_image, dpi, dpi);
    return true;
}

bool ImageSink::write(const QRgb* rows, qsizetype stride, int count)
{
    // Fails rather than writing past the last scan line; for example, with a height of 100 and
    // m_next at 96, a count of 8 fails.
    if (count < 0 || m_next + count > m_image.height())
        return fail(QString::fromUtf8(kWriteFailed));
    // Only width times 4 bytes are copied per row, so any padding a wider stride carries between
    // rows is skipped.
    const size_t bytes = size_t(m_image.width()) * 4;
    for (int i = 0; i < count; ++i)
        std::memcpy(m_image.scanLine(m_next + i), reinterpret_cast<const uchar*>(rows) + i * stride, bytes);
    m_next += count;
    return true;
}

void packRgb(const QRgb* pixels, uint8_t* rgb, int count)
{
    for (int x = 0; x < count; ++x, rgb += 3) {
        // The shifts drop the alpha byte, so 0xFFRRGGBB gives RR, GG, BB in that order.
        rgb[0] = uint8_t(pixels[x] >> 16);
        rgb[1] = uint8_t(pixels[x] >> 8);
        rgb[2] = uint8_t(pixels[x]);
    }
}

FileType fileTypeForPath(const QString& path)
{
    // Four-character endings cover .tif, .bmp and .jpg; the five-character ending is read again
    // for .tiff and .jpeg.
    const QString ending = pathEnding(path, 4);
    if (ending == QLatin1String(".tif") || pathEnding(path, 5) == QLatin1String(".tiff"))
        return FileType::Tiff;
    if (ending == QLatin1String(".bmp"))
        return FileType::Bmp;
    if (ending == QLatin1String(".jpg") || pathEnding(path, 5) == QLatin1String(".jpeg"))
        return FileType::Jpeg;
    return FileType::None;
}

bool tiffCompressionFromName(const QString& name, TiffCompression* out)
{
    const QString n = name.toLower();
    if (n == QLatin1String("deflate"))
        *out = TiffCompression::Deflate;
    else if (n == QLatin1String("lzw"))
        *out = TiffCompression::Lzw;
    else if (n == QLatin1String("none"))
        *out = TiffCompression::None;
    else
        return false;
    return true;
}

std::unique_ptr<RowSink> openFile(const QString& path, const TiffOptions& tiff)
{
    switch (fileTypeForPath(path)) {
    case FileType::Tiff:
        return openTiff(path, tiff);
    case FileType::Bmp:
        return openBmp(path);
    case FileType::Jpeg:
        // A JPEG takes only the press from the TIFF options; compression and BigTIFF do not apply
        // to it.
        return openJpeg(path, tiff.press);
    // No ending maps to PNG here, so openPng is never chosen through this function.
    case FileType::None:
        break;
    }
    return nullptr;
}

} // namespace lenticular
