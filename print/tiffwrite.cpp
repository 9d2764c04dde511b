/*
 * Saves a QImage as an 8-bit RGB TIFF through libtiff, writing into path plus ".part" and moving
 * that over path only when every scanline and the flush succeeded. Alpha is dropped, and the dpi
 * goes into both resolution tags.
 */
#include "print/tiffwrite.h"

#include <QFile>
#include <QImage>

#include <tiffio.h>

#include <vector>

namespace tiffwrite {

bool writeRgb(const QImage& image, const QString& path, double dpi)
{
    if (image.isNull() || path.isEmpty())
        return false;
    const QString temporary = path + QStringLiteral(".part");
    TIFF* tif = TIFFOpen(QFile::encodeName(temporary).constData(), "w");
    if (!tif)
        return false;
    const int w = image.width(), h = image.height();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    TIFFSetField(tif, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
    // Passing 0 lets libtiff pick the rows per strip from its default strip size.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpi));

    // Row by row from the page itself: a converted copy of a whole print
    // page would double the memory it takes.
    const QImage argb = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    // A failed conversion gives a null image, which skips the loop and goes straight to cleanup.
    bool ok = !argb.isNull();
    std::vector<unsigned char> row(size_t(w) * 3);
    for (int y = 0; ok && y < h; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        unsigned char* dst = row.data();
        for (int x = 0; x < w; ++x, dst += 3) {
            dst[0] = uchar(qRed(src[x]));
            dst[1] = uchar(qGreen(src[x]));
            dst[2] = uchar(qBlue(src[x]));
        }
        // Scanlines are written in order from 0, and the loop stops at the first failure.
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    if (ok)
        ok = TIFFFlush(tif) == 1;
    // Closed on every path and before any rename, so the file on disk is complete when it is
    // moved.
    TIFFClose(tif);
    if (ok) {
        // QFile::rename does not overwrite, so any old file at path is removed first.
        QFile::remove(path);
        ok = QFile::rename(temporary, path);
    }
    // Any failure, including a failed rename, removes the partial file.
    if (!ok)
        QFile::remove(temporary);
    return ok;
}

} // namespace tiffwrite
