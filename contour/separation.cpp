/*
 * Cuts a layer's pixels out of its owner's pictures and stores them, with a warped side picture,
 * in a new box. separateLayer checks the layer's anchor chain against the owner's left picture,
 * builds spans from the contour and takes their bounding box. It then fills the new left image by
 * the layer's kind: a padded copy for PSD and edited layers, a plain or mirrored strip for strip
 * layers, or a masked cut-out for the rest. Apart from strips, warpImage then makes the right
 * image from the spans shifted into the box, and the box is mapped back into the owner's units.
 * The helpers read pixels as 32-bit ARGB rows, and reads outside an image give transparent zero.
 */
#include "contour/separation.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "contour/curveraster.h"
#include "model/imaging.h"

namespace {

// The mask is tested by byte: a zero low (blue) byte means outside this region, and a nonzero red
// byte on a pixel of this region makes cutOutRegion read the right picture.
constexpr uint32_t kEarlierRegion = 0x80FF0000u;   // regions separated before this one
constexpr uint32_t kThisRegion = 0x800000FFu;

// NaN gives 0, and other values are clamped to ±1e9; the conversion drops the fraction toward
// zero, so 20.7 gives 20 and -0.7 gives 0.
int64_t truncToPixels(double v)
{
    if (std::isnan(v))
        return 0;
    return int64_t(std::clamp(v, -1.0e9, 1.0e9));
}

// The row helpers read each pixel as one uint32_t, so other formats become a converted copy; a
// null image passes through unchanged.
QImage asArgb(const QImage& image)
{
    if (image.isNull() || image.format() == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

const uint32_t* constRow(const QImage& image, int64_t y)
{
    return reinterpret_cast<const uint32_t*>(image.constBits() + qsizetype(y) * image.bytesPerLine());
}

uint32_t* row(QImage& image, int64_t y)
{
    return reinterpret_cast<uint32_t*>(image.bits() + qsizetype(y) * image.bytesPerLine());
}

// One row of an image for reading, with reads outside it transparent.
class RowReader {
public:
    // A null image or a row outside 0..height-1 gives a null row with width 0, so every index then
    // reads 0.
    RowReader(const QImage& image, int64_t y)
        : m_row(!image.isNull() && y >= 0 && y < image.height() ? constRow(image, y) : nullptr),
          m_width(m_row ? image.width() : 0)
    {
    }
    uint32_t operator[](int64_t x) const { return x >= 0 && x < m_width ? m_row[x] : 0u; }

private:
    const uint32_t* m_row;
    int64_t m_width;
};

// A new transparent w x h picture holding `image` at (dx, dy) in its own size.
QImage placeImage(const QImage& image, int64_t w, int64_t h, int64_t dx, int64_t dy)
{
    // Empty sizes, or sizes too large for QImage's int dimensions, give a null image.
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
        return {};
    QImage out = img::create(int(w), int(h));
    if (out.isNull() || image.isNull())
        return out;
    img::setDpi(out, img::dpiX(image), img::dpiY(image));
    const QImage src = asArgb(image);
    // Only the overlap of the shifted source with the output is copied. For example, w 10, dx -3
    // and a source 8 wide give x0 0 and x1 5, so source columns 3..7 land in columns 0..4.
    const int64_t x0 = std::max<int64_t>(0, dx), x1 = std::min<int64_t>(w, dx + src.width());
    for (int64_t y = std::max<int64_t>(0, dy); y < std::min<int64_t>(h, dy + src.height()); ++y) {
        if (x1 > x0)
            std::copy(constRow(src, y - dy) + (x0 - dx), constRow(src, y - dy) + (x1 - dx), row(out, y) + x0);
    }
    return out;
}

bool mainChainInside(const ContourSet& set, int width, int height)
{
    for (const Anchor* a = set.root; a; a = a->next)
        if (!(a->frontX < width && a->sideX < width && a->frontY < height && a->sideY < height))
            return false;
    return true;
}

// Red for the owner's sub-layers separated before this one (they stand
// later in the newest-first list), blue for this one, painted last.
QImage regionMask(const Layer& layer, const Layer& owner, int width, int height)
{
    QImage mask = img::create(width, height);
    if (mask.isNull())
        return mask;
    // Finds the tail of the owner's child list and walks back toward the head, drawing each
    // sub-layer met before this one. A layer absent from the list makes the walk draw every child.
    // The caller must have checked that layer.contour is set.
    const Layer* last = owner.firstChild;
    while (last && last->next)
        last = last->next;
    for (const Layer* sub = last; sub; sub = sub->prev) {
        if (sub == &layer)
            break;
        if (sub->contour)
            drawRegionMask(sub->contour->root, mask, kEarlierRegion);
    }
    // A layer not (yet) in the owner's list still gets its own region.
    drawRegionMask(layer.contour->root, mask, kThisRegion);
    return mask;
}

} // namespace

void drawRegionMask(const Anchor* first, QImage& mask, uint32_t colour)
{
    std::vector<QPoint> points;
    // Only the front coordinates, rounded to pixels, shape the mask.
    for (const Anchor* a = first; a; a = a->next)
        points.emplace_back(raster::roundCoordinate(a->frontX), raster::roundCoordinate(a->frontY));
    raster::fillAndStrokeCardinal(mask, points, colour);
}

QImage cutOutRegion(const QImage& ownerLeft, const QImage& ownerRight, const QImage& mask,
                    const std::vector<Span>& spans, const Box& box)
{
    if (box.w <= 0 || box.h <= 0 || box.w > INT32_MAX || box.h > INT32_MAX)
        return {};
    QImage out = img::create(int(box.w), int(box.h));
    if (out.isNull())
        return out;
    const QImage left = asArgb(ownerLeft), right = asArgb(ownerRight), m = asArgb(mask);
    if (!left.isNull())
        img::setDpi(out, img::dpiX(left), img::dpiY(left));
    // next walks the spans in order. Each span's shift takes effect when the walk reaches its
    // start pixel in box coordinates, and it holds until the next span starts, across row ends
    // too.
    size_t next = 0;
    int64_t shift = 0;   // before the box's first span: no shift
    for (int64_t y = 0; y < box.h; ++y) {
        const int64_t oy = box.y + y;
        const RowReader maskRow(m, oy), leftRow(left, oy), rightRow(right, oy);
        uint32_t* dst = row(out, y);
        for (int64_t x = 0; x < box.w; ++x) {
            while (next < spans.size() && spans[next].x - box.x == x && spans[next].y - box.y == y)
                shift = spans[next++].shift;
            const int64_t ox = box.x + x;
            const uint32_t mp = maskRow[ox];
            // A zero blue byte means the pixel is outside this layer's region, so it stays
            // transparent.
            if ((mp & 0xFF) == 0)
                continue;
            // Where an earlier region overlaps, its pixels are not in the
            // left picture any more: take them from the right one.
            if (!right.isNull() && ((mp >> 16) & 0xFF) != 0)
                dst[x] = rightRow[ox + shift];
            else
                dst[x] = leftRow[ox];
        }
    }
    return out;
}

QImage edgeStrip(const Layer& layer, const QImage& src, const std::vector<Span>& spans, bool mirrored, const Box& box,
                 int rows)
{
    if (box.w <= 0 || box.h <= 0 || box.w > INT32_MAX || box.h > INT32_MAX)
        return {};
    QImage out = img::create(int(box.w), int(box.h));
    if (out.isNull())
        return out;
    const QImage source = asArgb(src);
    if (!source.isNull())
        img::setDpi(out, img::dpiX(source), img::dpiY(source));
    // At most `rows` spans are used, never more than exist; a negative count uses none.
    const size_t count = std::min<size_t>(size_t(std::max(rows, 0)), spans.size());
    for (size_t i = 0; i < count; ++i) {
        const Span& s = spans[i];
        const int64_t y = int64_t(s.y) - box.y;
        // A span with no positive shift, or one whose row is outside the box, leaves that row
        // transparent.
        if (s.shift <= 0 || y < 0 || y >= box.h)
            continue;
        uint32_t* dst = row(out, y);
        const RowReader srcRow(source, s.y);
        auto put = [&](int64_t column, int64_t sourceColumn) {
            if (column >= 0 && column < box.w)
                dst[column] = srcRow[box.x + sourceColumn];
        };
        const int64_t x = int64_t(s.x) - box.x;   // the front line, within the box
        if (mirrored) {
            // The picture right of the front line, turned round into the strip.
            const int64_t m = x + s.shift;
            // Writes m pixels reversed: with x 3 and shift 2, m is 5, so column 4 gets source
            // column 3 and column 0 gets source column 7 (source columns offset by box.x).
            for (int64_t j = 0; j < m; ++j)
                put(m - 1 - j, x + j);
        } else if (layer.kind == LayerKind::LeftStrip) {
            // The first shift columns of the box are copied straight across.
            for (int64_t j = 0; j < s.shift; ++j)
                put(j, j);
        } else if (layer.kind == LayerKind::RightStrip) {
            // The shift columns from the front line onward are copied at the same positions.
            for (int64_t j = 0; j < s.shift; ++j)
                put(x + j, x + j);
        }
    }
    return out;
}

int separateLayer(Layer& layer, const Layer& owner)
{
    const int width = owner.leftImage.width(), height = owner.leftImage.height();
    const ContourSet* set = layer.contour.get();
    // No contour, or an empty chain, counts as done and leaves the layer untouched.
    if (!set || !set->root)
        return SeparateResult::Separated;
    if (!mainChainInside(*set, width, height))
        return SeparateResult::Refused;
    // Nothing to cut from, or no rectangle to map pixels onto.
    if (width <= 0 || height <= 0 || !(owner.width > 0) || !(owner.height > 0))
        return SeparateResult::Refused;

    // Spans, images and rectangle are replaced together at the end, so a
    // failure on the way leaves the layer as it was.
    std::vector<Span> oldSpans;
    bool spansReplaced = false;
    try {
        bool outOfMemory = false;
        std::vector<Span> spans = buildSpans(*set, width, height, &outOfMemory);
        if (outOfMemory)
            return SeparateResult::OutOfMemory;
        if (spans.empty())
            return SeparateResult::NoRegion;
        // The spans' bounding box, in the owner's pixel space.
        Box box = spanBoxOf(spans);
        const int count = int(spans.size());
        oldSpans = std::move(layer.spans);
        layer.spans = std::move(spans);
        spansReplaced = true;
        // A box beyond the picture keeps the new spans and changes nothing else.
        if (!boxInside(box, {0, 0, width, height}))
            return SeparateResult::Refused;
        const std::vector<Span>& sp = layer.spans;

        // The warp reads the layer's kind and its new images.
        Layer result;
        result.kind = layer.kind;
        result.leftImage = layer.leftImage;
        result.rightImage = layer.rightImage;
        const uint16_t kind = layer.kind;
        bool ok = true;
        // Once ok is false, later calls do nothing. The right image is warped from the spans
        // offset by the placed box's x and by dy, at the placed width.
        auto warpInto = [&](const Box& placed, int64_t dy) {
            ok = ok && placed.w <= INT32_MAX;
            if (ok) {
                result.rightImage = warpImage(result, 1, 1, offsetSpans(sp, placed.x, dy), int(placed.w));
                ok = !result.rightImage.isNull();
            }
        };

        if ((kind & LayerKind::PsdLayer) == LayerKind::PsdLayer) {
            // The layer's position in owner pixels, rounded half up for positive values. An offset
            // of 10 units with width 400 and owner.width 200 gives 20.5, which truncates to 20.
            const int64_t ox = truncToPixels((layer.x - owner.x) * width / owner.width + 0.5f);
            const int64_t oy = truncToPixels((layer.y - owner.y) * height / owner.height + 0.5f);
            const int64_t ow = layer.leftImage.width(), oh = layer.leftImage.height();
            const Box own{ox, oy, ow, oh};
            // placed covers the union of the span box and the layer's own image across, but keeps
            // only the layer's own rows.
            Box placed{std::min(box.x, ox), oy, 0, oh};
            placed.w = std::max(box.x + box.w, ox + ow) - placed.x;
            // When placed reaches beyond the layer's image, the image is padded into placed at its
            // own offset, with transparency around it.
            if (!boxInside(placed, own)) {
                result.leftImage = placeImage(layer.leftImage, placed.w, oh, ox - placed.x, 0);
                ok = !result.leftImage.isNull();
            }
            warpInto(placed, oy);
            box = placed;
        } else if (kind == LayerKind::LeftStrip || kind == LayerKind::RightStrip) {
            const bool left = kind == LayerKind::LeftStrip;
            // For owners of any other kind, result keeps the layer's current images and ok stays
            // true.
            if (owner.kind == LayerKind::Single || owner.kind == LayerKind::Pair) {
                // A single image has no right picture: its left strip is
                // made of the picture right of the line, mirrored.
                const bool single = owner.kind == LayerKind::Single;
                // A pair's left strip reads the owner's right picture; every other case reads the
                // left one, and only a single's left strip is mirrored.
                const QImage& src = left && !single ? owner.rightImage : owner.leftImage;
                QImage strip = edgeStrip(layer, src, sp, left && single, box, count);
                ok = !strip.isNull();
                // A left strip's pixels go into the right image and a right strip's into the left
                // one; strips are not warped.
                result.leftImage = left ? QImage() : strip;
                result.rightImage = left ? strip : QImage();
            }
        } else {
            if (LayerKind::isEdited(kind)) {
                // The user's own pixels stay; they only move into the new box.
                const double off = double(layer.x - owner.x) * width / owner.width - double(box.x);
                // The old image is shifted by the layer's owner-pixel offset from the box's left
                // edge and starts on the box's top row.
                result.leftImage = placeImage(layer.leftImage, box.w, box.h, truncToPixels(std::round(off)), 0);
            } else {
                // Pixels where earlier sibling regions overlap this one come from the owner's
                // right picture, moved by the spans' shifts.
                const QImage mask = regionMask(layer, owner, width, height);
                result.leftImage = mask.isNull() ? QImage()
                                                 : cutOutRegion(owner.leftImage, owner.rightImage, mask, sp, box);
            }
            ok = !result.leftImage.isNull();
            warpInto(box, box.y);
        }
        // Only the spans need restoring here, since the layer's images and rectangle have not been
        // touched yet.
        if (!ok) {
            layer.spans = std::move(oldSpans);
            return SeparateResult::OutOfMemory;
        }

        layer.leftImage = result.leftImage;
        layer.rightImage = result.rightImage;
        // Maps the box back to owner units: box.x 100 with width 400 and owner.width 200 gives
        // owner.x + 50.
        layer.x = float(box.x) * owner.width / width + owner.x;
        layer.y = float(box.y) * owner.height / height + owner.y;
        layer.width = float(box.w) * owner.width / width;
        layer.height = float(box.h) * owner.height / height;
        return SeparateResult::Separated;
    } catch (const std::bad_alloc&) {
        // A bad_alloc thrown before the spans were swapped leaves nothing to restore.
        if (spansReplaced)
            layer.spans = std::move(oldSpans);
        return SeparateResult::OutOfMemory;
    }
}
