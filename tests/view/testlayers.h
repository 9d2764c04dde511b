#pragma once
// Small projects built in code for the rendering and frame tests.

#include <QImage>
#include <QRectF>
#include <QString>

#include "model/imaging.h"
#include "model/layer.h"
#include "model/vemodoc.h"

namespace testlayers {

inline QImage solid(int w, int h, QRgb colour)
{
    QImage image = img::create(w, h);
    image.fill(colour);
    return image;
}

// A layer with a left picture, appended at the top level or under owner.
inline Layer* add(CVemoDoc& doc, const QString& name, const QRectF& rect, const QImage& left, int depth = 0,
                  uint16_t kind = LayerKind::Single, Layer* owner = nullptr)
{
    Layer* layer = CVemoDoc::newLayer();
    layer->name = name;
    layer->kind = kind;
    layer->depth = depth;
    layer->x = float(rect.x());
    layer->y = float(rect.y());
    layer->width = float(rect.width());
    layer->height = float(rect.height());
    layer->leftImage = left;
    if (owner) {
        layer->ownerName = owner->name;
        CVemoDoc::appendSubLayer(owner, layer);
    } else {
        doc.appendTopLayer(layer);
    }
    return layer;
}

inline QRgb at(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// The first column, scanning right from `from` along row y, whose pixel is `colour`; −1 when none.
inline int firstColumnOf(const QImage& image, int y, QRgb colour, int from = 0)
{
    for (int x = from; x < image.width(); ++x)
        if (at(image, x, y) == colour)
            return x;
    return -1;
}

inline int lastColumnOf(const QImage& image, int y, QRgb colour)
{
    for (int x = image.width() - 1; x >= 0; --x)
        if (at(image, x, y) == colour)
            return x;
    return -1;
}

inline QImage target(int w, int h, double dpi, QRgb fill = 0x12345678u)
{
    QImage image = img::create(w, h);
    image.fill(fill);
    img::setDpi(image, dpi, dpi);
    return image;
}

} // namespace testlayers
