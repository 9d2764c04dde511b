/*
 * Decides what the animation command plays and builds the flip-book pictures. animationSource
 * walks the top-level chain forwards through next. flipBookSize turns the canvas's inches into a
 * 72-dpi picture size whose long side is capped, and lowers the resolution to match. makeFlipBook
 * walks the chain backwards through prev and draws each visible layer's left image alone into a
 * fresh picture of that size, at that resolution, so the layer's inch rectangle lands where it
 * sits on the canvas.
 */
#include "frames/animation.h"

#include <QRectF>

#include <climits>

#include "model/imaging.h"
#include "model/layer.h"
#include "view/scaledraw.h"

namespace frames {

AnimationSource animationSource(const Layer* firstLayer)
{
    if (!firstLayer)
        return AnimationSource::None;
    int count = 0;
    for (const Layer* top = firstLayer; top; top = top->next) {
        // The first top-level layer with a child ends the walk, so sub-layers anywhere choose the
        // frame sequence before the count matters.
        if (top->firstChild)
            return AnimationSource::FrameSequence;
        ++count;
    }
    // A single plain layer counts 1 and plays the frame sequence.
    return count >= 2 ? AnimationSource::FlipBook : AnimationSource::FrameSequence;
}

namespace {

// Canvas inches at 72 dpi, truncated; at least one pixel so that a
// degenerate canvas still gives a picture rather than a failure.
qint64 canvasPixels(float inches)
{
    const float v = inches * kFlipBookDpi;
    // Written as a negated test so that NaN and negative sizes also fall here and give 1 pixel;
    // the next test likewise catches infinity.
    if (!(v >= 1))
        return 1;
    if (!(v < float(INT_MAX)))
        return INT_MAX;
    return qint64(v);
}

} // namespace

PictureSize flipBookSize(float canvasWidth, float canvasHeight)
{
    qint64 w = canvasPixels(canvasWidth);
    qint64 h = canvasPixels(canvasHeight);
    float r = kFlipBookDpi;
    // Example: a 20 × 10 inch canvas gives 1440 × 720; w > h, so h = 720 × 800 / 1440 = 400, r =
    // 57600 / 1440 = 40 dpi and w = 800, and 20 inches at 40 dpi is again 800 pixels.
    if (w > kMaxFlipBookSide || h > kMaxFlipBookSide) {
        const float scaled = float(kFlipBookDpi * kMaxFlipBookSide);   // 57600
        if (w > h) {
            h = h * kMaxFlipBookSide / w;
            r = scaled / float(w);
            w = kMaxFlipBookSide;
        } else {
            w = w * kMaxFlipBookSide / h;
            r = scaled / float(h);
            h = kMaxFlipBookSide;
        }
    }
    // The integer division can truncate a short side to 0 (1 pixel against 1000 gives 0), so both
    // sides are raised to at least 1.
    return {int(qMax<qint64>(w, 1)), int(qMax<qint64>(h, 1)), r};
}

FlipBookResult makeFlipBook(const Layer* lastLayer, float canvasWidth, float canvasHeight,
                            std::vector<QImage>& pictures)
{
    int topCount = 0;
    bool anyVisible = false;
    // Every top-level layer is counted, visible or not, so the vector can hold one entry per
    // layer.
    for (const Layer* l = lastLayer; l; l = l->prev) {
        ++topCount;
        anyVisible = anyVisible || l->visible;
    }
    if (!anyVisible)
        return FlipBookResult::NothingVisible;
    // The vector is only ever grown, never shrunk.
    if (int(pictures.size()) < topCount)
        pictures.resize(size_t(topCount));

    const PictureSize size = flipBookSize(canvasWidth, canvasHeight);
    size_t next = 0;
    for (const Layer* l = lastLayer; l; l = l->prev) {
        if (!l->visible)
            continue;
        QImage picture = img::create(size.width, size.height);
        // Pictures already stored stay in the vector.
        if (picture.isNull())
            return FlipBookResult::NoMemory;
        img::setDpi(picture, size.resolution, size.resolution);
        // A visible layer without a left image still takes an entry, with nothing drawn on it.
        if (!l->leftImage.isNull()) {
            const std::vector<render::Placement> one{{&l->leftImage, QRectF(l->x, l->y, l->width, l->height)}};
            // A picture that runs out of memory while drawing is kept as far as it got.
            render::drawPlacements(one, render::RenderTarget::of(picture, size.resolution, size.resolution),
                                   0x00000000u);
        }
        // next advances only for visible layers, so the entries are packed from 0 without gaps.
        pictures[next++] = std::move(picture);
    }
    return FlipBookResult::Ok;
}

} // namespace frames
