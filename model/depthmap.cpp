/*
 * Turns decoded pictures and files into grey depth-map pictures and makes synthetic linear and
 * radial ramps. Both ramps share one template that evaluates a level function at each pixel
 * centre, in fractions of the picture, and stores the result as 16-bit grey. rampSize picks the
 * size they are made at.
 */
#include "model/depthmap.h"


#include <algorithm>
#include <cmath>

#include "model/imaging.h"
#include "model/pixelbudget.h"

namespace depthmap {

QImage greyPicture(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage::Format f = image.format();
    if (f == QImage::Format_Grayscale8 || f == QImage::Format_Grayscale16)
        return image;
    // Anything wider than 32 bits a pixel keeps 16-bit precision.
    const bool deep = image.depth() > 32 || f == QImage::Format_RGBX64 || f == QImage::Format_RGBA64;
    // Transparent parts of a map mean nothing there: they become black (far).
    QImage flat = image;
    if (image.hasAlphaChannel()) {
        // Premultiplying first scales colour by alpha, so dropping alpha afterwards leaves fully
        // transparent pixels black.
        flat = image.convertToFormat(deep ? QImage::Format_RGBA64_Premultiplied : QImage::Format_ARGB32_Premultiplied);
        // A failed conversion gives a null picture, which is passed on as failure here and below.
        if (flat.isNull())
            return {};
        flat = flat.convertToFormat(deep ? QImage::Format_RGBX64 : QImage::Format_RGB32);
    }
    return flat.isNull() ? QImage() : flat.convertToFormat(deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
}

QImage readMapFile(const QString& path, QString* message)
{
    img::DecodeReport report;
    QImage grey = greyPicture(img::decodeFileAsIs(path, &report));
    // The message is set only on failure and only when asked for; the first matching reason wins,
    // the budget before a short file before memory.
    if (grey.isNull() && message)
        *message = report.overBudget    ? pixelbudget::tooLargeText(report.claimed)
                 : report.tooShort      ? pixelbudget::shortFileText(report.claimed)
                 : report.outOfMemory ? QStringLiteral("not enough memory to read the depth map %1").arg(path)
                                        : QStringLiteral("cannot read a depth map from %1").arg(path);
    return grey;
}

QSize rampSize(int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    const int side = std::max(pictureWidth, pictureHeight);
    if (side <= kMaxRampSide)
        return {pictureWidth, pictureHeight};
    // Scales the long side to 1024 and keeps the aspect: 4000 x 3000 gives s = 0.256 and a size of
    // 1024 x 768.
    const double s = double(kMaxRampSide) / side;
    return {std::max(1, int(std::lround(pictureWidth * s))), std::max(1, int(std::lround(pictureHeight * s)))};
}

namespace {

template <typename Level> QImage ramp(QSize size, Level level)
{
    QImage out(size, QImage::Format_Grayscale16);
    if (out.isNull())
        return {};
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<quint16*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Pixel centres in fractions of the picture.
            const double t = std::clamp(level((x + 0.5) / size.width(), (y + 0.5) / size.height()), 0.0, 1.0);
            row[x] = quint16(std::lround(t * 65535.0));
        }
    }
    return out;
}

} // namespace

QImage linearRamp(QSize size, double angleDegrees)
{
    if (size.isEmpty() || !std::isfinite(angleDegrees))
        return {};
    // The direction runs in picture pixels, so 45° is the diagonal of a
    // square picture and not of the map's own pixels.
    const double a = angleDegrees * M_PI / 180.0;
    const double dx = std::cos(a) * size.width(), dy = std::sin(a) * size.height();
    // Projections of the corners give the ramp's full extent.
    double lo = 0, hi = 0;
    bool first = true;
    for (double cx : {0.0, 1.0})
        for (double cy : {0.0, 1.0}) {
            const double p = cx * dx + cy * dy;
            lo = first ? p : std::min(lo, p);
            hi = first ? p : std::max(hi, p);
            first = false;
        }
    const double span = hi - lo;
    // At 0 degrees dx = width and dy = 0, so lo = 0 and hi = width, and the level falls from 1 at
    // the left edge to 0 at the right.
    return ramp(size, [&](double u, double v) { return span > 0 ? 1.0 - (u * dx + v * dy - lo) / span : 1.0; });
}

QImage radialRamp(QSize size, QPointF centre, double radius)
{
    // The negated test also rejects a NaN radius.
    if (size.isEmpty() || !(radius > 0) || !std::isfinite(radius) || !std::isfinite(centre.x())
        || !std::isfinite(centre.y()))
        return {};
    return ramp(size, [&](double u, double v) {
        // u and v are fractions of their own axes, so a single radius makes an ellipse on a
        // non-square picture; centre (0.5, 0.5) with radius 0.5 gives 1 at the middle and 0 at
        // each edge's midpoint.
        return 1.0 - std::hypot(u - centre.x(), v - centre.y()) / radius;
    });
}

} // namespace depthmap
