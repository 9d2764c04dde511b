/*
 * Each function changes one layer in place. fitToGrating moves the layer's rectangle and keeps its
 * sub-layers aligned through ScaleSubLayers, starting from the old rectangle. extendEdges and
 * splitPair rebuild the pictures through redraw. They build every new picture before assigning
 * any, so a failed allocation leaves the layer untouched. extendEdges also shifts the contour
 * anchors by the pixel margins it adds.
 */
#include "view/layeredit.h"

#include <QPainter>

#include <utility>

#include "model/imaging.h"
#include "model/vemodoc.h"
#include "view/viewgeometry.h"

namespace layeredit {

bool fitToGrating(CVemoDoc& doc, Layer& layer)
{
    if (layer.isSubLayer() || layer.leftImage.isNull() || layer.leftImage.height() == 0)
        return false;
    const viewgeo::RectF old = viewgeo::rectOf(layer);
    const int wp = layer.leftImage.width(), hp = layer.leftImage.height();
    // For example, a canvas 10 high and 20 wide with a 600×400 picture gives a width of 15, a
    // height of 10 and x = 2.5.
    layer.width = doc.canvasHeight * float(wp) / float(hp);
    layer.height = doc.canvasHeight;
    layer.x = float((doc.canvasWidth - layer.width) * 0.5);
    layer.y = 0;
    viewgeo::ScaleSubLayers(doc, layer, old);
    return true;
}

void swapImages(Layer& layer)
{
    std::swap(layer.leftImage, layer.rightImage);
    for (Layer* s = layer.firstChild; s; s = s->next)
        std::swap(s->leftImage, s->rightImage);
}

// The picture drawn scaled into a rectangle of a new bitmap of the given
// size, cleared to `background`; null when the bitmap cannot be made.
static QImage redraw(const QImage& source, int w, int h, QRgb background, const QRect& into)
{
    QImage out = img::create(w, h);
    if (out.isNull())
        return out;
    out.fill(background);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(into, source);
    return out;
}

Result extendEdges(Layer& layer)
{
    if (layer.leftImage.isNull())
        return Result::NoImage;
    const int w = layer.leftImage.width(), h = layer.leftImage.height();
    // For a width of 1000 the margins are 100 on each side, making the picture 1200 wide. For a
    // width of 1005 the left margin is 100 and the right one 101, because w / 5 is 201.
    const int left = w / 10, top = 25;
    const QRect into(left, top, w, h);
    const QImage newLeft = redraw(layer.leftImage, w + w / 5, h + 50, 0xFFFFFFFF, into);
    QImage newRight;
    if (!layer.rightImage.isNull())
        newRight = redraw(layer.rightImage, w + w / 5, h + 50, 0xFFFFFFFF, into);
    if (newLeft.isNull() || (!layer.rightImage.isNull() && newRight.isNull()))
        return Result::NoMemory;
    layer.leftImage = newLeft;
    if (!layer.rightImage.isNull())
        layer.rightImage = newRight;

    // m is a tenth of the rectangle's width, matching the pixel margins. n is 25 pixels converted
    // to layer units: a height of 5 over 500 pixels gives n = 0.25.
    const float m = layer.width / 10;
    const float n = layer.height * 25 / float(h);
    layer.x = layer.x - m;
    layer.width = layer.width + 2 * m;
    layer.y = layer.y - n;
    layer.height = layer.height + 2 * n;

    for (Layer* s = layer.firstChild; s; s = s->next) {
        if (!s->contour)
            continue;
        forEachPreOrder(s->contour->root, [&](Anchor* a) {
            // Anchors are in picture pixels, so they move by the left and top margins that were
            // added.
            a->frontX += float(left);
            a->frontY += float(top);
            a->sideX += float(left);
            a->sideY += float(top);
        });
    }
    return Result::Done;
}

Result splitPair(Layer& layer)
{
    if (layer.leftImage.isNull())
        return Result::NoImage;
    const int w = layer.leftImage.width(), h = layer.leftImage.height();
    const int half = w / 2;
    // A picture one pixel wide has half = 0 and is refused.
    if (half == 0)
        return Result::NoImage;
    const QImage newLeft = redraw(layer.leftImage, half, h, 0, QRect(0, 0, 2 * half, h));
    // The whole picture is drawn 2 × half wide, shifted left by half, so only its right half falls
    // on the new bitmap. With an odd width such as 1001 the picture is squeezed to 1000. A
    // background of 0 leaves uncovered pixels fully transparent.
    const QImage newRight = redraw(layer.leftImage, half, h, 0, QRect(-half, 0, 2 * half, h));
    if (newLeft.isNull() || newRight.isNull())
        return Result::NoMemory;
    layer.leftImage = newLeft;
    layer.rightImage = newRight;
    return Result::Done;
}

} // namespace layeredit
