#pragma once
// The workload of the rendering benchmarks: a 10-layer project drawn in
// code. An opaque 3000 × 4500 background and nine 1500 × 1500 pictures
// with soft transparent edges, three of them stereo pairs; rectangles scale
// with the canvas, so a 24 × 36-inch canvas enlarges the same pictures.

#include <QImage>

#include <cmath>

#include "model/imaging.h"
#include "model/layer.h"
#include "model/vemodoc.h"

namespace benchproject {

inline QImage background(int w, int h)
{
    QImage image = img::create(w, h);
    uint32_t noise = 12345;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = int(noise >> 28);
            row[x] = qRgb((x * 255 / w + n) & 0xFF, (y * 255 / h + n) & 0xFF, (128 + n * 4) & 0xFF);
        }
    }
    return image;
}

// A round picture whose edge fades to transparent.
inline QImage blob(int size, int hue)
{
    QImage image = img::create(size, size);
    const double c = size / 2.0;
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x - c, y - c) / c;
            const int a = r >= 1 ? 0 : r < 0.9 ? 255 : int((1 - r) * 2550);
            row[x] = qRgba((hue + x / 8) & 0xFF, (hue * 3 + y / 8) & 0xFF, (x ^ y) & 0xFF, a);
        }
    }
    return image;
}

inline void build(CVemoDoc& doc, float canvasWidth, float canvasHeight)
{
    doc.onNewDocument();
    doc.canvasWidth = canvasWidth;
    doc.canvasHeight = canvasHeight;
    const float u = canvasWidth / 6.0f, v = canvasHeight / 9.0f;
    auto add = [&](float x, float y, float w, float h, int depth, const QImage& left, const QImage& right) {
        Layer* layer = CVemoDoc::newLayer();
        layer->kind = right.isNull() ? LayerKind::Single : LayerKind::Pair;
        layer->x = x * u;
        layer->y = y * v;
        layer->width = w * u;
        layer->height = h * v;
        layer->depth = depth;
        layer->leftImage = left;
        layer->rightImage = right;
        doc.appendTopLayer(layer);
    };
    add(0, 0, 6, 9, -10, background(3000, 4500), {});
    for (int i = 0; i < 9; ++i) {
        const QImage picture = blob(1500, i * 29);
        const QImage right = i % 3 == 0 ? blob(1500, i * 29 + 7) : QImage();
        add(float(i % 3) * 1.8f, float(i / 3) * 2.8f + 0.3f, 2.6f, 2.6f, i * 3 - 8, picture, right);
    }
}

} // namespace benchproject
