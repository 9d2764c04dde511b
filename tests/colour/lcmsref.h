#pragma once
// littleCMS called directly, as the reference our conversions are held to,
// and the profiles the tests use: Debian's ghostscript profiles found at
// run time, or profiles made here.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>

namespace lcmsref {

// A ghostscript profile by name ("default_cmyk.icc"); empty when not installed.
inline QByteArray ghostscriptProfile(const char* name)
{
    for (const char* dir : {"/usr/share/color/icc/ghostscript/", "/usr/share/ghostscript/iccprofiles/"}) {
        QFile f(QString::fromLatin1(dir) + QString::fromLatin1(name));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll();
    }
    return {};
}

inline QString ghostscriptProfilePath(const char* name)
{
    for (const char* dir : {"/usr/share/color/icc/ghostscript/", "/usr/share/ghostscript/iccprofiles/"})
        if (QFile::exists(QString::fromLatin1(dir) + QString::fromLatin1(name)))
            return QString::fromLatin1(dir) + QString::fromLatin1(name);
    return {};
}

inline QByteArray save(cmsHPROFILE h)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(h, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(h, bytes.data(), &size);
    cmsCloseProfile(h);
    return bytes;
}

// A wide-gamut RGB profile like Adobe RGB (1998): its primaries, gamma 2.2, D65.
inline QByteArray wideGamutProfile()
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.19921875);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    return save(h);
}

inline QByteArray srgbProfile() { return save(cmsCreate_sRGBProfile()); }

// Converts n pixels from one profile to another, formats as littleCMS names them.
inline std::vector<uint8_t> convert(const QByteArray& from, cmsUInt32Number inFormat, const QByteArray& to,
                                    cmsUInt32Number outFormat, const void* pixels, size_t n, int intent, bool bpc)
{
    cmsHPROFILE a = cmsOpenProfileFromMem(from.constData(), cmsUInt32Number(from.size()));
    cmsHPROFILE b = cmsOpenProfileFromMem(to.constData(), cmsUInt32Number(to.size()));
    cmsHTRANSFORM t = cmsCreateTransform(a, inFormat, b, outFormat, cmsUInt32Number(intent),
                                         bpc ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    std::vector<uint8_t> out(n * size_t(T_CHANNELS(outFormat) + T_EXTRA(outFormat)));
    if (t)
        cmsDoTransform(t, pixels, out.data(), cmsUInt32Number(n));
    if (t)
        cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return t ? out : std::vector<uint8_t>();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// How far two runs of 8-bit samples are apart: mean and 99th percentile of
// the absolute differences.
struct Difference {
    double mean = 0;
    int p99 = 0;
    int max = 0;
};

inline Difference difference(const uint8_t* a, const uint8_t* b, size_t n)
{
    std::vector<int> histogram(256, 0);
    double sum = 0;
    int max = 0;
    for (size_t i = 0; i < n; ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        ++histogram[size_t(d)];
        sum += d;
        max = std::max(max, d);
    }
    Difference r;
    r.mean = n ? sum / double(n) : 0;
    r.max = max;
    size_t seen = 0;
    for (int d = 0; d < 256; ++d) {
        seen += size_t(histogram[size_t(d)]);
        if (seen * 100 >= n * 99) {
            r.p99 = d;
            break;
        }
    }
    return r;
}

// Inks held to littleCMS's: the same count, and within the given mean and
// 99th percentile of level differences.
inline void expectInksNear(const std::vector<uint8_t>& ink, const std::vector<uint8_t>& expected, double mean, int p99)
{
    ASSERT_EQ(ink.size(), expected.size());
    const Difference d = difference(ink.data(), expected.data(), ink.size());
    EXPECT_LE(d.mean, mean);
    EXPECT_LE(d.p99, p99);
}

// The B, G, R bytes of ARGB32 pictures of one size compared.
inline Difference colourDifference(const QImage& a, const QImage& b)
{
    std::vector<uint8_t> x, y;
    for (int row = 0; row < a.height(); ++row)
        for (int col = 0; col < a.width(); ++col) {
            const QRgb p = a.pixel(col, row), q = b.pixel(col, row);
            x.insert(x.end(), {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))});
            y.insert(y.end(), {uint8_t(qRed(q)), uint8_t(qGreen(q)), uint8_t(qBlue(q))});
        }
    return difference(x.data(), y.data(), x.size());
}

// A picture of strong colours, many out of a press's gamut: hue across,
// lightness down, greys in the last rows.
inline QImage colourfulPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QColor c = y >= h - h / 8 ? QColor::fromHsv(0, 0, 255 * x / std::max(1, w - 1))
                                      : QColor::fromHsv(359 * x / std::max(1, w - 1), 255, 255 * (h - y) / h);
            image.setPixel(x, y, c.rgb());
        }
    return image;
}

} // namespace lcmsref
