/*
 * Copies a project for rendering: the document settings plus the two-level layer tree, with each
 * layer copied through copyLayerForDrawing. Images and depth maps are assigned rather than
 * duplicated, so their pixels stay shared as QImage allows. The contour is cloned, so the copy
 * owns its own.
 */
#include "view/rendersnapshot.h"

#include "model/vemodoc.h"

Layer* copyLayerForDrawing(const Layer& l)
{
    Layer* c = CVemoDoc::newLayer();
    c->name = l.name;
    c->ownerName = l.ownerName;
    c->visible = l.visible;
    c->kind = l.kind;
    c->x = l.x;
    c->y = l.y;
    c->width = l.width;
    c->height = l.height;
    c->depth = l.depth;
    c->leftImage = l.leftImage;
    c->rightImage = l.rightImage;
    c->depthMap = l.depthMap;
    // A contoured layer is drawn warped by its spans in every viewpoint.
    c->contour.reset(l.contour ? l.contour->clone() : nullptr);
    c->spans = l.spans;
    return c;
}

std::unique_ptr<CVemoDoc> snapshotForRendering(const CVemoDoc& doc)
{
    auto copy = std::make_unique<CVemoDoc>();
    copy->canvasWidth = doc.canvasWidth;
    copy->canvasHeight = doc.canvasHeight;
    copy->lpi = doc.lpi;
    copy->unit = doc.unit;
    copy->projectName = doc.projectName;
    // Appends the top layers in their order, each followed by its children walked through
    // firstChild and next. This keeps the drawing order the viewpoints rely on.
    for (const Layer* top = doc.firstLayer; top; top = top->next) {
        Layer* t = copyLayerForDrawing(*top);
        copy->appendTopLayer(t);
        for (const Layer* sub = top->firstChild; sub; sub = sub->next)
            CVemoDoc::appendSubLayer(t, copyLayerForDrawing(*sub));
    }
    return copy;
}
