#include "view/viewgeometry.h"

#include <QImage>
#include <QPainter>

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
    const double s = 0.0625 / double(zoom);
    const double x = current.x, y = current.y, w = current.width, h = current.height;
    if (inside(p, x + w / 2 - s / 2, y + h, s, s))
        return Drag::Bottom;
    if (inside(p, x + w, y + h, s, s))
        return Drag::Corner;
    if (inside(p, x + w, y + h / 2 - s / 2, s, s))
        return Drag::Right;
    return Drag::None;
}

static bool inLayer(const Layer& l, const QPointF& p)
{
    return inside(p, l.x, l.y, l.width, l.height);
}

Layer* HitLayer(const CVemoDoc& doc, const QPointF& p)
{
    for (Layer* top = doc.lastLayer; top; top = top->prev) {
        if (top->visible) {
            if (inLayer(*top, p))
                return top;
            continue;
        }
        Layer* sub = top->firstChild;
        while (sub && sub->next)
            sub = sub->next;
        for (; sub; sub = sub->prev)
            if (sub->visible && inLayer(*sub, p))
                return sub;
    }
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
    QImage overlay(width + 7, height + 7, QImage::Format_ARGB32);
    if (overlay.isNull())
        return;
    overlay.fill(0);
    {
        QPainter p(&overlay);
        p.setPen(QPen(QColor::fromRgba(0x80FF8080), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, width, height);
        p.drawRect(width / 2 - 3, height, 6, 6);
        p.drawRect(width, height, 6, 6);
        p.drawRect(width, height / 2 - 3, 6, 6);
    }
    QPainter p(&target);
    p.drawImage(QRect(left, top, width + 6, height + 6), overlay);
}

} // namespace viewgeo
