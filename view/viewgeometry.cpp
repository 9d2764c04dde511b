#include "view/viewgeometry.h"

#include <QImage>
#include <QPainter>

#include <vector>

#include "view/viewpoint.h"
#include "model/limits.h"
#include "model/vemodoc.h"

namespace viewgeo {

RectF rectOf(const Layer& layer)
{
    return {layer.x, layer.y, layer.width, layer.height};
}

static void placeAxis(int client, int zoomed, int* origin, int* max)
{
    if (client >= zoomed) {
        *origin = (client - zoomed) / 2;
        *max = 0;
    } else {
        *origin = 0;
        *max = zoomed - client;
    }
}

Placement placePicture(int compositeWidth, int compositeHeight, float zoom, int clientWidth, int clientHeight)
{
    Placement p;
    p.zoomedWidth = int(float(unsigned(compositeWidth)) * zoom);
    p.zoomedHeight = int(float(unsigned(compositeHeight)) * zoom);
    placeAxis(clientWidth, p.zoomedWidth, &p.originX, &p.hMax);
    placeAxis(clientHeight, p.zoomedHeight, &p.originY, &p.vMax);
    return p;
}

float stepZoom(float zoom, bool up)
{
    // The zoom is a float stepped in double: 1.0 - 0.1 is stored as
    // 0.89999998, which the panels show as 89.
    zoom = float(double(zoom) + (up ? 0.1 : -0.1));
    if (double(zoom) < 0.1)
        zoom = float(0.1);
    // The wheel stops where the zoom field does, so the panel never shows a
    // zoom it would refuse.
    const double most = limits::limitOf(limits::Field::Zoom).max / 100.0;
    if (double(zoom) > most)
        zoom = float(most);
    return zoom;
}

int zoomPercent(float zoom)
{
    return int(double(zoom) * 100.0);
}

QPointF clientToCanvas(const QPoint& client, float zoom, int originX, int originY)
{
    const double u = double(kDpi) * double(zoom);
    return {double(float((client.x() - originX) / u)), double(float((client.y() - originY) / u))};
}

static bool inside(const QPointF& p, double ax, double ay, double aw, double ah)
{
    return ax <= p.x() && p.x() < ax + aw && ay <= p.y() && p.y() < ay + ah;
}

int HitHandle(const Layer& current, const QPointF& p, float zoom)
{
    const double u = double(kDpi) * double(zoom);
    const double s = kHandlePixels / u, m = kHandleGrabPixels / u;
    const double x = current.x, y = current.y, w = current.width, h = current.height;
    auto onHandle = [&](double hx, double hy) { return inside(p, hx - m, hy - m, s + 2 * m, s + 2 * m); };
    if (onHandle(x + w / 2 - s / 2, y + h))
        return Drag::Bottom;
    if (onHandle(x + w, y + h))
        return Drag::Corner;
    if (onHandle(x + w, y + h / 2 - s / 2))
        return Drag::Right;
    return Drag::None;
}

static bool inLayer(const Layer& l, const QPointF& p)
{
    return inside(p, l.x, l.y, l.width, l.height);
}

Layer* HitLayer(const CVemoDoc& doc, const QPointF& p)
{
    // Topmost first: the walk mirrors the drawing, so a ticked sub-layer
    // drawn over its visible owner is hit before the owner.
    const std::vector<frames::FrameLayer> drawn = frames::frameLayers(doc.firstLayer);
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        if (inLayer(*it->layer, p))
            return const_cast<Layer*>(it->layer);   // the document's own layer
    return nullptr;
}

void applyDrag(Layer& layer, int mode, const QPoint& down, const QPoint& now, const RectF& start, float zoom)
{
    const float u = float(kDpi) * zoom;
    const int dx = now.x() - down.x(), dy = now.y() - down.y();
    switch (mode) {
    case Drag::Bottom:
        layer.height = float(dy) / u + start.height;
        break;
    case Drag::Corner: {
        // The ratio is taken from the size before this move; a flat layer
        // has none, so only its height follows the mouse.
        const bool hasRatio = layer.height != 0;
        const float r = hasRatio ? layer.width / layer.height : 0;
        layer.height = float(dy) / u + start.height;
        if (hasRatio)
            layer.width = layer.height * r;
        break;
    }
    case Drag::Right:
        layer.width = float(dx) / u + start.width;
        break;
    case Drag::Move:
        layer.x = float(dx) / u + start.x;
        layer.y = float(dy) / u + start.y;
        break;
    default:
        break;
    }
}

void ScaleSubLayers(CVemoDoc& doc, Layer& layer, const RectF& old)
{
    // A layer that had no width or height gives no proportion to keep; its
    // sub-layers stay where they are.
    if (old.width != 0 && old.height != 0) {
        for (Layer* s = layer.firstChild; s; s = s->next) {
            s->x = (s->x - old.x) * layer.width / old.width + layer.x;
            s->y = (s->y - old.y) * layer.height / old.height + layer.y;
            s->width = layer.width / old.width * s->width;
            s->height = layer.height / old.height * s->height;
        }
    }
    doc.changed = 1;
}

void ScaleAllLayers(CVemoDoc& doc, float a, float b)
{
    if (a == 0 || b == 0)
        return;
    for (Layer* top = doc.firstLayer; top; top = top->next) {
        const RectF old = rectOf(*top);
        top->x /= a;
        top->width /= a;
        top->y /= b;
        top->height /= b;
        ScaleSubLayers(doc, *top, old);
    }
}

QRect selectionFrameRect(const Layer& layer, float zoom, int originX, int originY)
{
    const float u = float(kDpi) * zoom;
    return QRect(int(double(layer.x * u) + originX + 0.5), int(double(layer.y * u) + originY + 0.5),
                 int(double(layer.width * u) + 0.5), int(double(layer.height * u) + 0.5));
}

void DrawSelectionFrame(QImage& target, int left, int top, int width, int height)
{
    QPainter p(&target);
    if (!p.isActive())
        return;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    // A dark halo under a light line: the frame shows on light and on dark
    // pictures alike.
    p.setPen(QPen(QColor(0, 0, 0, 140), 3));
    p.drawRect(left, top, width, height);
    p.setPen(QPen(QColor::fromRgb(0xFF8080), 1));
    p.drawRect(left, top, width, height);

    const int hs = kHandlePixels;
    const QRect handles[] = {
        QRect(left + width / 2 - hs / 2, top + height, hs, hs),   // bottom: height
        QRect(left + width, top + height, hs, hs),                // corner: both in proportion
        QRect(left + width, top + height / 2 - hs / 2, hs, hs),   // right: width
    };
    p.setPen(QPen(QColor(0x40, 0x10, 0x10), 1));
    p.setBrush(QColor::fromRgb(0xFF8080));
    for (const QRect& r : handles)
        p.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace viewgeo
