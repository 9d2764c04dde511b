/*
 * renderView clears the target to opaque black and draws the left image of each drawn layer into
 * that layer's rectangle. A visible top-level layer is drawn whole; for a hidden one, each visible
 * sub-layer is drawn instead. The other entry points give back false or a message for the user and
 * change nothing.
 */
#include "view/picturebridge.h"

#include <QImage>

#include "model/imaging.h"
#include "model/vemodoc.h"

namespace pictures {

// Stand-in for the real renderer: draws what the walk of the tree would
// draw, from the left images only, at the layers' rectangles.
static void interimComposite(const CVemoDoc& doc, QImage& target, const Progress& progress,
                             const std::atomic<bool>* cancel)
{
    img::Surface surface(&target, img::Surface::Inch);
    surface.clear(0xFF000000);
    // The count follows the same rule as the drawing, so the last progress call reports done equal
    // to total. For example, a visible top layer plus a hidden one with two visible sub-layers
    // gives a total of 3.
    int total = 0;
    for (const Layer* top = doc.firstLayer; top; top = top->next) {
        if (top->visible) {
            ++total;
            continue;
        }
        for (const Layer* sub = top->firstChild; sub; sub = sub->next)
            total += sub->visible != 0;
    }
    int done = 0;
    auto draw = [&](const Layer& l) {
        surface.drawImage(l.leftImage, QRectF(l.x, l.y, l.width, l.height));
        if (progress)
            progress(++done, total);
    };
    for (const Layer* top = doc.firstLayer; top; top = top->next) {
        // Cancellation is checked only before each top-level layer. Stopping leaves the target
        // partly drawn, and renderView still returns true.
        if (cancel && cancel->load())
            return;
        if (top->visible) {
            draw(*top);
            continue;
        }
        for (const Layer* sub = top->firstChild; sub; sub = sub->next)
            if (sub->visible)
                draw(*sub);
    }
}

bool renderView(const CVemoDoc& doc, bool showLeft, QImage& target, const Progress& progress,
                const std::atomic<bool>* cancel)
{
    (void)showLeft;
    interimComposite(doc, target, progress, cancel);
    return true;
}

bool available()
{
    return false;
}

bool renderAnaglyph(const CVemoDoc&, QImage&, const Progress&, const std::atomic<bool>*)
{
    return false;
}

bool keyTransparent(Layer&)
{
    return false;
}

bool keyBlue(Layer&)
{
    return false;
}

QString exportAnaglyph(const CVemoDoc&, const QString&)
{
    return QStringLiteral("“导出红蓝”功能尚未完成，暂不可用。");
}

QString exportPair(const CVemoDoc&, const QString&)
{
    return QStringLiteral("“导出对图”功能尚未完成，暂不可用。");
}

} // namespace pictures
