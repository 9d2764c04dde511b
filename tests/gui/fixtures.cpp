/*
 * Builds test images and layers: coordImage colours each pixel from its coordinates and solidImage
 * fills one colour. addTop and addSub share place to set name, kind and inch rectangle before
 * handing the new layer to the document or to an owner layer.
 */
#include "fixtures.h"

#include "model/vemodoc.h"

QImage coordImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Pixel (3, 5) becomes 0xFF003005; colours stay distinct only while x and y are below
        // 4096.
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | (uint(x) << 12) | uint(y);
    }
    return image;
}

QImage solidImage(int w, int h, QRgb argb)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(argb);
    return image;
}

static void place(Layer* l, const QString& name, const QRectF& r)
{
    l->name = name;
    l->kind = 1;
    l->x = float(r.x());
    l->y = float(r.y());
    l->width = float(r.width());
    l->height = float(r.height());
}

Layer* addTop(CVemoDoc& doc, const QString& name, const QRectF& inches, const QImage& left, const QImage& right)
{
    Layer* l = CVemoDoc::newLayer();
    place(l, name, inches);
    l->leftImage = left;
    l->rightImage = right;
    doc.appendTopLayer(l);
    return l;
}

Layer* addSub(Layer* owner, const QString& name, const QRectF& inches, const QImage& left)
{
    Layer* l = CVemoDoc::newLayer();
    place(l, name, inches);
    l->kind = 0x12;
    l->ownerName = owner->name;
    l->leftImage = left;
    CVemoDoc::appendSubLayer(owner, l);
    return l;
}
