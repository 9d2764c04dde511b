/*
 * Edits the layer lists in place. moveLayer unlinks a layer and links it back after a sibling or
 * at the head, and restack picks that sibling from the layer's neighbours. copyLayer, pasteLayer
 * and renameLayer make detached copies and keep each sub-layer's ownerName matching its owner's
 * name.
 */
#include "panels/layerorder.h"

#include "model/contourset.h"
#include "model/names.h"
#include "model/vemodoc.h"
#include "view/rendersnapshot.h"

namespace layerorder {

bool moveLayer(CVemoDoc& doc, Layer* layer, Layer* owner, Layer* after)
{
    // Returns before touching anything when after is the layer itself or the layer has no
    // neighbours.
    if (!layer || after == layer || (!layer->prev && !layer->next))
        return false;
    // A reference, so assigning head below updates firstLayer or the owner's firstChild directly.
    Layer*& head = owner ? owner->firstChild : doc.firstLayer;

    // Out of the list.
    if (!layer->prev) {
        layer->next->prev = nullptr;
        head = layer->next;
    } else if (!layer->next) {
        layer->prev->next = nullptr;
        // Only a top-level tail can equal lastLayer; in a sub-list this check never matches.
        if (doc.lastLayer == layer)
            doc.lastLayer = layer->prev;
    } else {
        layer->prev->next = layer->next;
        layer->next->prev = layer->prev;
    }

    // Back in at its new place.
    if (after) {
        Layer* old = after->next;
        layer->next = old;
        layer->prev = after;
        after->next = layer;
        if (old)
            old->prev = layer;
        if (doc.lastLayer == after)
            doc.lastLayer = layer;
    } else {
        layer->prev = nullptr;
        layer->next = head;
        if (head)
            head->prev = layer;
        head = layer;
    }
    return true;
}

bool restack(CVemoDoc& doc, Layer* layer, Restack where)
{
    if (!layer)
        return false;
    Layer* owner = doc.parentOf(layer);
    switch (where) {
    case Restack::ToFront: {
        if (!layer->next)
            return false;
        Layer* last = layer->next;
        while (last->next)
            last = last->next;
        return moveLayer(doc, layer, owner, last);
    }
    case Restack::Forward:
        return layer->next && moveLayer(doc, layer, owner, layer->next);
    case Restack::Backward:
        // Goes after the neighbour two back: in A, B, C, moving C gives A, C, B, while moving B
        // finds nothing two back and goes to the front.
        return layer->prev && moveLayer(doc, layer, owner, layer->prev->prev);
    case Restack::ToBack:
        return layer->prev && moveLayer(doc, layer, owner, nullptr);
    }
    return false;
}

Layer* copyLayer(const Layer& layer)
{
    // What a drawing needs, then what only a project keeps.
    Layer* copy = copyLayerForDrawing(layer);
    copy->leftEncoded = layer.leftEncoded;
    copy->rightEncoded = layer.rightEncoded;
    for (const Layer* sub = layer.firstChild; sub; sub = sub->next)
        CVemoDoc::appendSubLayer(copy, copyLayer(*sub));
    return copy;
}

Layer* pasteLayer(CVemoDoc& doc, const Layer& copied)
{
    Layer* layer = copyLayer(copied);
    // Only top-level names are checked, and the suffix is added once without checking the new name
    // again.
    for (const Layer* l = doc.firstLayer; l; l = l->next)
        if (l->name == layer->name) {
            renameLayer(*layer, layer->name + QStringLiteral(" 副本"));
            break;
        }
    doc.appendTopLayer(layer);
    return layer;
}

// Sub-layers take the fitted name, not the one passed in, so they match the owner exactly.
void renameLayer(Layer& layer, const QString& name)
{
    layer.name = fitName(name);
    for (Layer* sub = layer.firstChild; sub; sub = sub->next)
        sub->ownerName = layer.name;
}

} // namespace layerorder
