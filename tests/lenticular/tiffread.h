/*
 * Reads a TIFF back through libtiff into a plain struct of tags and pixels, with one reader for
 * RGB output and one for CMYK output. Each reader opens the file, pulls tags with TIFFGetField,
 * decodes rows one scanline at a time in order, and closes the handle before returning. When the
 * file cannot be opened, the struct comes back with its defaults: zero tags and a null image or
 * empty ink.
 */
#pragma once
// Reading back the TIFF files the print writes, through libtiff itself
// (Qt has no TIFF reader here).

#include <QImage>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

#include <tiffio.h>

#include "model/imaging.h"

// The RGB pixels and resolution of a TIFF, read back through libtiff.
struct TiffRead {
    QImage image;
    // These stay 0 when the file lacks the tag, because TIFFGetField writes its argument only when
    // it finds the tag.
    float xres = 0, yres = 0;
    uint16_t unit = 0, compression = 0;
    uint32_t rowsPerStrip = 0;
    bool big = false;
};

inline TiffRead readTiff(const QString& path)
{
    TiffRead r;
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (!tif)
        return r;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &r.xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &r.yres);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &r.unit);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &r.compression);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &r.rowsPerStrip);
    r.big = TIFFIsBigTIFF(tif);
    r.image = img::create(int(w), int(h));
    // Each pixel is read as three contiguous 8-bit samples, so pixel x sits at bytes 3x, 3x+1 and
    // 3x+2 of the row.
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < h; ++y) {
        // A failed read stops at that row, and the rows below keep whatever img::create gave them.
        if (TIFFReadScanline(tif, row.data(), y) < 0)
            break;
        auto* out = reinterpret_cast<QRgb*>(r.image.scanLine(int(y)));
        for (uint32_t x = 0; x < w; ++x)
            out[x] = qRgb(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
    }
    TIFFClose(tif);
    return r;
}

// A CMYK print as written: its tags, its profile and its inks.
struct CmykTiff {
    int width = 0, height = 0;
    uint16_t photometric = 0, inkset = 0, samples = 0;
    bool big = false;
    QByteArray profile;
    std::vector<uint8_t> ink;   // C, M, Y, K a pixel
};

inline CmykTiff readCmykTiff(const QString& path)
{
    CmykTiff r;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return r;
    uint32_t w = 0, h = 0, count = 0;
    void* icc = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &r.photometric);
    TIFFGetField(tif, TIFFTAG_INKSET, &r.inkset);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &r.samples);
    // The profile pointer belongs to the open handle, so its bytes are copied before TIFFClose.
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &count, &icc))
        r.profile = QByteArray(static_cast<const char*>(icc), qsizetype(count));
    r.big = TIFFIsBigTIFF(tif);
    r.width = int(w);
    r.height = int(h);
    // Ink is filled only when there are four samples a pixel; pixel (x, y) starts at byte (y*w +
    // x)*4.
    if (r.samples == 4) {
        r.ink.resize(size_t(w) * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            if (TIFFReadScanline(tif, r.ink.data() + size_t(y) * w * 4, y) < 0)
                break;
    }
    TIFFClose(tif);
    return r;
}
