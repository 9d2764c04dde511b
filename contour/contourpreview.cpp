/*
 * Snapshots a layer and its sub-layers into a PreviewJob, runs a separation and composes the
 * result picture on those copies, and hands the outcome back for the live layer. makePreviewJob
 * reads the live layers; runPreviewPass then touches only the job's copies, which lets it run on
 * the worker; takeOverSeparation writes a result into the live target afterwards.
 */
#include "contour/contourpreview.h"

#include <new>

#include "contour/separation.h"
#include "model/imaging.h"
#include "view/scaledraw.h"

namespace {

std::unique_ptr<Layer> copyLayer(const Layer& layer)
{
    auto copy = std::make_unique<Layer>();
    copy->name = layer.name;
    copy->ownerName = layer.ownerName;
    copy->visible = layer.visible;
    copy->kind = layer.kind;
    copy->x = layer.x;
    copy->y = layer.y;
    copy->width = layer.width;
    copy->height = layer.height;
    copy->depth = layer.depth;
    copy->leftImage = layer.leftImage;
    copy->rightImage = layer.rightImage;
    // The contour is cloned, so edits on the live set do not reach the copy; the prev, next and
    // firstChild links are left as a new Layer has them.
    if (layer.contour)
        copy->contour.reset(layer.contour->clone());
    copy->spans = layer.spans;
    return copy;
}

} // namespace

PreviewJob makePreviewJob(const Layer& owner, const Layer* subLayer, QSize pictureSize, double dpiX, double dpiY)
{
    PreviewJob job;
    job.owner = copyLayer(owner);
    // target keeps the live pointer so a result can be matched to its sub-layer; subLayer, set
    // below, is that sub-layer's copy among the job's children.
    job.target = subLayer;
    job.pictureSize = pictureSize;
    job.dpiX = dpiX;
    job.dpiY = dpiY;
    Layer* last = nullptr;
    for (const Layer* sub = owner.firstChild; sub; sub = sub->next) {
        job.subLayers.push_back(copyLayer(*sub));
        Layer* copy = job.subLayers.back().get();
        copy->prev = last;
        if (last)
            last->next = copy;
        else
            job.owner->firstChild = copy;
        last = copy;
        if (sub == subLayer)
            job.subLayer = copy;
    }
    return job;
}

QImage composeResultPicture(const Layer& owner, const Layer* subLayer, QSize size, double dpiX, double dpiY)
{
    QImage picture = img::create(size.width(), size.height());
    if (picture.isNull())
        return picture;
    img::setDpi(picture, dpiX, dpiY);
    std::vector<render::Placement> placements;
    // Without a sub-layer the owner's own right image fills the picture from the origin; otherwise
    // each sub-layer's right image is placed at its offset from the owner.
    if (!subLayer && !owner.rightImage.isNull()) {
        placements.push_back({&owner.rightImage, QRectF(0, 0, owner.width, owner.height)});
    } else {
        for (const Layer* sub = owner.firstChild; sub; sub = sub->next) {
            if (sub->rightImage.isNull())
                continue;
            placements.push_back(
                {&sub->rightImage, QRectF(sub->x - owner.x, sub->y - owner.y, sub->width, sub->height)});
        }
    }
    // A failed draw or an allocation failure gives a null image rather than a partly drawn one.
    try {
        if (!render::drawPlacements(placements, render::RenderTarget::of(picture, dpiX, dpiY), 0xFF000000u))
            return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    return picture;
}

PreviewResult runPreviewPass(PreviewJob& job)
{
    PreviewResult result;
    if (job.subLayer) {
        Layer& sub = *job.subLayer;
        result.target = job.target;
        result.separation = separateLayer(sub, *job.owner);
        result.spans = sub.spans;
        result.leftImage = sub.leftImage;
        result.rightImage = sub.rightImage;
        result.x = sub.x;
        result.y = sub.y;
        result.width = sub.width;
        result.height = sub.height;
    }
    // A refused or out-of-memory separation leaves the picture null.
    if (result.separation == SeparateResult::Refused || result.separation == SeparateResult::OutOfMemory)
        return result;
    result.picture = composeResultPicture(*job.owner, job.subLayer, job.pictureSize, job.dpiX, job.dpiY);
    return result;
}

void takeOverSeparation(PreviewResult& result, Layer& target)
{
    // The spans are moved out, so the result's spans are not to be relied on afterwards.
    target.spans = std::move(result.spans);
    target.leftImage = result.leftImage;
    target.rightImage = result.rightImage;
    target.x = result.x;
    target.y = result.y;
    target.width = result.width;
    target.height = result.height;
}
