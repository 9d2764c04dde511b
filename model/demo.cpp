/*
 * Builds a fixed demo document on a 6 by 9 inch canvas from pictures painted in code: a sky, two
 * hill bands, a group of two balls and a title label. makeLayer wraps each picture in a new layer
 * placed by a box in inches. Every picture is tagged 100 dpi, so its pixel size matches its box.
 */
#include "model/demo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

#include "model/imaging.h"
#include "model/vemodoc.h"

namespace {

// At 100 dpi a 600 x 900 picture covers exactly the 6 x 9 inch canvas.
constexpr double kDpi = 100.0;

Layer* makeLayer(const QString& name, int depth, QRectF inches, QImage image)
{
    Layer* layer = CVemoDoc::newLayer();
    layer->name = name;
    layer->kind = 1;
    layer->depth = depth;
    layer->x = float(inches.x());
    layer->y = float(inches.y());
    layer->width = float(inches.width());
    layer->height = float(inches.height());
    img::setDpi(image, kDpi, kDpi);
    layer->leftImage = image;
    return layer;
}

QImage sky(int w, int h)
{
    QImage image = img::create(w, h);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(40, 90, 170));
    g.setColorAt(0.7, QColor(170, 205, 235));
    g.setColorAt(1, QColor(240, 225, 200));
    p.fillRect(image.rect(), g);
    // The sun sits 72 % across and 22 % down and fades to transparent at a tenth of the width.
    QRadialGradient sun(w * 0.72, h * 0.22, w * 0.1);
    sun.setColorAt(0, QColor(255, 250, 210));
    sun.setColorAt(1, QColor(255, 220, 120, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(w * 0.72, h * 0.22), w * 0.1, w * 0.1);
    return image;
}

QImage hills(int w, int h, QColor colour, double phase)
{
    QImage image = img::create(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path(QPointF(0, h));
    for (int x = 0; x <= w; x += 4)
        path.lineTo(x, h * (0.45 + 0.18 * std::sin(x * 6.28 / w * 1.5 + phase) + 0.08 * std::sin(x * 0.03 + phase)));
    // Closing along the bottom edge fills everything below the ridge.
    path.lineTo(w, h);
    path.closeSubpath();
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, colour.lighter(130));
    g.setColorAt(1, colour.darker(150));
    p.fillPath(path, g);
    return image;
}

QImage disc(int size, QColor colour)
{
    QImage image = img::create(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient centre is offset up and left of the middle, so the light falls from the upper
    // left.
    QRadialGradient g(size * 0.38, size * 0.35, size * 0.55);
    g.setColorAt(0, colour.lighter(170));
    g.setColorAt(1, colour.darker(160));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Inset by 2 pixels so the antialiased edge is not cut off by the picture's border.
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    return image;
}

QImage label(int w, int h, const QString& text)
{
    QImage image = img::create(w, h);
    img::Surface s(&image);
    s.fillRect(QRectF(0, 0, w, h), QColor(255, 255, 255, 200));
    s.drawRect(QRectF(1, 1, w - 3, h - 3), 0xFF304060, 3);
    s.drawText(text, QStringLiteral("WenQuanYi Micro Hei"), h * 0.35, QPointF(w * 0.08, h * 0.12), 0xFF203050);
    return image;
}

} // namespace

void buildDemoProject(CVemoDoc& doc)
{
    // Resets the document before the canvas size and layers are set.
    doc.onNewDocument();
    doc.canvasWidth = 6.0f;
    doc.canvasHeight = 9.0f;

    // Depth is the disparity of the right view: a negative depth moves a
    // layer left there (crossed, in front of the print), a positive one right
    // (behind it). Back to front: sky, hills, balls, title.
    doc.appendTopLayer(makeLayer(QStringLiteral("天空"), 2, {0, 0, 6, 9}, sky(600, 900)));
    doc.appendTopLayer(makeLayer(QStringLiteral("远山"), 1, {0, 3, 6, 4}, hills(600, 400, QColor(90, 110, 150), 0.0)));
    doc.appendTopLayer(makeLayer(QStringLiteral("近山"), -1, {0, 5, 6, 4}, hills(600, 400, QColor(70, 130, 70), 1.7)));

    // A group whose sub-layers stand at their own depths.
    Layer* group = makeLayer(QStringLiteral("彩球"), 0, {0.5, 1.5, 5, 5}, img::create(500, 500));
    {
        // The group's own picture repeats both balls where its sub-layers sit: the red disc at
        // pixel (0, 250) is inches (0.5, 4.0), the blue one at (250, 0) is (3.0, 1.5).
        QPainter p(&group->leftImage);
        p.drawImage(QRectF(0, 250, 250, 250), disc(250, QColor(200, 60, 60)));
        p.drawImage(QRectF(250, 0, 250, 250), disc(250, QColor(60, 90, 200)));
    }
    // The group layer is marked not visible; its sub-layers carry the balls at depths -2 and -3.
    group->visible = 0;
    doc.appendTopLayer(group);
    Layer* red = makeLayer(QStringLiteral("红球"), -2, {0.5, 4.0, 2.5, 2.5}, disc(250, QColor(200, 60, 60)));
    red->ownerName = group->name;
    CVemoDoc::appendSubLayer(group, red);
    Layer* blue = makeLayer(QStringLiteral("蓝球"), -3, {3.0, 1.5, 2.5, 2.5}, disc(250, QColor(60, 90, 200)));
    blue->ownerName = group->name;
    CVemoDoc::appendSubLayer(group, blue);

    doc.appendTopLayer(makeLayer(QStringLiteral("标题"), -4, {1.0, 7.6, 4.0, 1.0}, label(400, 100, QStringLiteral("Vemo 立体"))));
}
