#pragma once
// Small builders for contour tests: anchors placed with both positions,
// owners with recognisable pictures, and walks over a set.

#include <QImage>

#include <vector>

#include "contour/contourops.h"
#include "model/contourset.h"
#include "model/imaging.h"
#include "model/layer.h"

namespace fixture {

struct Pos {
    float fx, fy, sx, sy;
};

// Appends an anchor after `after` (as its next, or as its branch when next
// is taken) with the given front and side positions. Null `after` starts
// an empty set.
inline Anchor* add(ContourSet& set, Anchor* after, Pos p)
{
    set.current = after;
    if (!appendAnchor(set, View::Front, p.fx, p.fy))
        return nullptr;
    set.current->sideX = p.sx;
    set.current->sideY = p.sy;
    return set.current;
}

// A chain of anchors after `after`; returns the last one.
inline Anchor* chain(ContourSet& set, Anchor* after, const std::vector<Pos>& points)
{
    Anchor* a = after;
    for (const Pos& p : points)
        a = add(set, a, p);
    return a;
}

// A closed axis-parallel rectangle, anchors every `step` pixels along each
// edge so the spline runs straight between the corners; side positions are
// the front ones moved by (dx, 0). Returns the root.
inline Anchor* rectangle(ContourSet& set, int left, int top, int right, int bottom, float dx, int step = 20)
{
    std::vector<Pos> pts;
    auto put = [&](int x, int y) { pts.push_back({float(x), float(y), float(x) + dx, float(y)}); };
    for (int x = left; x < right; x += step)
        put(x, top);
    for (int y = top; y < bottom; y += step)
        put(right, y);
    for (int x = right; x > left; x -= step)
        put(x, bottom);
    for (int y = bottom; y > top; y -= step)
        put(left, y);
    Anchor* root = add(set, nullptr, pts.front());
    Anchor* last = chain(set, root, std::vector<Pos>(pts.begin() + 1, pts.end()));
    last->joinTo = root;
    return root;
}

// An opaque picture whose every pixel is different: x in red and blue,
// y in green.
inline QImage pattern(int w, int h, uint32_t salt = 0)
{
    QImage image = img::create(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | (uint32_t((x + salt) & 0xFF) << 16) | (uint32_t((y * 3 + salt) & 0xFF) << 8) |
                     uint32_t(((x >> 8) * 40 + salt) & 0xFF);
    }
    return image;
}

inline QRgb px(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// A top-level layer of the given kind holding a picture, at 100 pixels per inch.
inline Layer* owner(const QImage& left, uint16_t kind = LayerKind::Single, const QImage& right = QImage())
{
    auto* layer = new Layer;
    layer->name = QStringLiteral("owner");
    layer->kind = kind;
    layer->leftImage = left;
    layer->rightImage = right;
    layer->x = 1.0f;
    layer->y = 2.0f;
    layer->width = left.width() / 100.0f;
    layer->height = left.height() / 100.0f;
    return layer;
}

inline std::vector<Anchor*> preOrder(const ContourSet& set)
{
    std::vector<Anchor*> out;
    forEachPreOrder(set.root, [&](Anchor* a) { out.push_back(a); });
    return out;
}

} // namespace fixture
