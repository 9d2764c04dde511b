#pragma once
// Reading back the TIFF files the print writes, through libtiff itself
// (Qt has no TIFF reader here).

#include <QImage>
#include <QString>

#include <vector>

#include <tiffio.h>

#include "model/imaging.h"

// The RGB pixels and resolution of a TIFF, read back through libtiff.
struct TiffRead {
    QImage image;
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
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, row.data(), y) < 0)
            break;
        auto* out = reinterpret_cast<QRgb*>(r.image.scanLine(int(y)));
        for (uint32_t x = 0; x < w; ++x)
            out[x] = qRgb(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
    }
    TIFFClose(tif);
    return r;
}

