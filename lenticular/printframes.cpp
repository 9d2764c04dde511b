/*
 * Collects the layers a lenticular print draws and, for any band of output rows, the pictures that
 * each requested frame places. byLayer keeps one item per layer that yields a picture and notes
 * the height of pictures that change from frame to frame. bySequence keeps one visible layer per
 * frame. pictures decides, for each item and frame, whether the layer's image can be placed whole.
 * Otherwise it makes only the rows the band needs, either cut from the picture or rendered by the
 * contour, and warps them by the depth map. A map's preparation is shared by the frames asked for
 * together.
 */
#include "lenticular/printframes.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "contour/depthmapwarp.h"
#include "contour/depthwarp.h"
#include "view/viewpoint.h"
#include "model/layer.h"
#include "model/vemodoc.h"

namespace lenticular {

PrintFrames PrintFrames::byLayer(const CVemoDoc& doc, int frames)
{
    PrintFrames out;
    // A negative frame count becomes 0.
    out.m_count = std::max(0, frames);
    out.m_canvasWidth = doc.canvasWidth;
    for (const frames::FrameLayer& f : frames::frameLayers(doc.firstLayer)) {
        Item item{f.layer, f.owner, 0};
        if (frames::hasRelief(*f.layer)) {
            // A warp that yields nothing leaves the layer out, as in the animation.
            const QSize size = layerFrameSize(*f.owner, *f.layer);
            if (size.isEmpty())
                continue;
            // A nonzero warpedHeight makes the item drawn band by band, and makes isFixed() false.
            item.warpedHeight = size.height();
            item.contoured = true;
        } else if (f.layer->leftImage.isNull() && f.layer->rightImage.isNull()) {
            continue;
        } else if (!f.layer->depthMap.isNull() && !f.layer->leftImage.isNull()) {
            // Warped by its map in every viewpoint but the first.
            item.warpedHeight = f.layer->leftImage.height();
        }
        out.m_items.push_back(item);
    }
    return out;
}

PrintFrames PrintFrames::bySequence(const CVemoDoc& doc)
{
    PrintFrames out;
    out.m_sequence = true;
    out.m_canvasWidth = doc.canvasWidth;
    for (const Layer* layer = doc.lastLayer; layer; layer = layer->prev)
        if (layer->visible)
            out.m_items.push_back({layer, layer, 0});
    // The frame count is the number of visible layers, so a document with none gives zero frames.
    out.m_count = int(out.m_items.size());
    return out;
}

bool PrintFrames::isFixed() const
{
    // True also with no items. Sequence items always carry warpedHeight 0, so a flip picture is
    // always fixed.
    return std::none_of(m_items.begin(), m_items.end(), [](const Item& i) { return i.warpedHeight > 0; });
}

FramePictures PrintFrames::pictures(int k, int y0, int y1, double dpiY) const
{
    std::vector<FramePictures> one = pictures(std::vector<int>{k}, y0, y1, dpiY);
    // The vector has one entry for the one frame asked for, so front() exists.
    return std::move(one.front());
}

std::vector<FramePictures> PrintFrames::pictures(const std::vector<int>& ks, int y0, int y1, double dpiY) const
{
    std::vector<FramePictures> out(ks.size());
    if (m_sequence) {
        for (size_t i = 0; i < ks.size(); ++i) {
            const int k = ks[i];
            // An index outside the sequence leaves that frame's pictures empty. A valid one places
            // the layer whole at its own rectangle, whatever the rows.
            if (k >= 0 && k < int(m_items.size())) {
                const Layer& l = *m_items[size_t(k)].layer;
                if (!l.leftImage.isNull())
                    out[i].placements.push_back({&l.leftImage, QRectF(l.x, l.y, l.width, l.height)});
            }
        }
        return out;
    }
    // Each item adds at most one image per frame. Reserving one slot per item therefore keeps
    // images from reallocating, and the pointers held by placements stay valid.
    for (FramePictures& f : out)
        f.images.reserve(m_items.size());   // placements point into it
    for (const Item& item : m_items) {
        // Frames move layers sideways only: a layer outside the rows in one
        // frame is outside in all, and a mapped picture's rows, ready for
        // the map, serve every frame.
        bool outside = false;
        // Built by the first frame that needs it and reused by the later frames in ks.
        std::unique_ptr<mapwarp::PreparedRows> prepared;
        for (size_t i = 0; i < ks.size() && !outside; ++i) {
            const int k = ks[i];
            const frames::ViewpointLayer v = frames::viewpointLayer({item.layer, item.owner}, m_canvasWidth, k, m_count);
            const QRectF rect = v.rect;
            // A layer that is not warped in this frame is placed whole, whatever the rows.
            if (v.picture != frames::LayerPicture::Warped && !item.warpedHeight) {
                if (!v.image->isNull())
                    out[i].placements.push_back({v.image, rect});
                continue;
            }
            const int rows = item.warpedHeight;
            const double top = rect.top() * dpiY, bottom = rect.bottom() * dpiY;
            QRectF part = rect;
            // When the rectangle's rows cannot be worked out, the whole picture is made and placed
            // at its full rectangle.
            int from = 0, to = rows;
            if (std::isfinite(top) && std::isfinite(bottom) && bottom > top) {
                // The rows whose centres the layer covers within y0 … y1 − 1,
                // and the warped rows they sample (two each, bilinear), with one
                // row to spare on either side so that the part samples exactly
                // as the whole picture would.
                const double first = std::max<double>(y0, std::ceil(top - 0.5));
                // Row centres sit at n + 0.5. For top 10.3, first = ceil(9.8) = 10; for bottom
                // 20.7, last = ceil(20.2) − 1 = 20.
                const double last = std::min<double>(y1, std::ceil(bottom - 0.5)) - 1;
                if (last < first) {
                    outside = true;
                    continue;
                }
                const double scale = rows / (bottom - top);
                const double u0 = (first + 0.5 - top) * scale - 0.5, u1 = (last + 0.5 - top) * scale - 0.5;
                from = int(std::clamp(std::floor(u0) - 1, 0.0, double(rows)));
                // Bilinear sampling at u reads rows floor(u) and floor(u) + 1, so the end is
                // floor(u1) + 2 plus one spare. Example: 1000 rows over output rows 0…2000, band
                // 100…199: u0 = 49.75 and u1 = 99.25, so rows 48…101 are made.
                to = int(std::clamp(std::floor(u1) + 3, 0.0, double(rows)));
                if (from >= to) {
                    outside = true;
                    continue;
                }
                const double rowHeight = rect.height() / rows;
                // The part keeps the whole picture's row height, so its rows land where the same
                // rows of the whole picture would.
                part = QRectF(rect.x(), rect.y() + from * rowHeight, rect.width(), (to - from) * rowHeight);
            }
            QImage warped;
            if (item.contoured) {
                warped = renderLayerFrameRows(*item.owner, *item.layer, k, m_count - 1, from, to);
            } else {
                // The rows of the picture itself, without a copy.
                const QImage& picture = *v.image;
                // A QImage over borrowed memory does not own its rows. The layer's picture must
                // therefore outlive the placements made from it.
                warped = QImage(picture.constScanLine(from), picture.width(), to - from, picture.bytesPerLine(),
                                picture.format());
            }
            // A render or cut that yields nothing drops the layer from this frame only.
            if (warped.isNull())
                continue;
            const DepthMap& map = item.layer->depthMap;
            if (!map.isNull()) {
                mapwarp::Placed mapped;
                if (item.contoured) {
                    // Each frame warps its own picture.
                    mapped = mapwarp::warpPlaced(warped, from, rows, part, map, m_canvasWidth, k, m_count - 1);
                } else {
                    // Built from the first frame's cut. That cut serves the other frames because
                    // every frame covers the same rows.
                    if (!prepared)
                        prepared = std::make_unique<mapwarp::PreparedRows>(warped, from, rows, map);
                    if (!prepared->isNull())
                        mapped = prepared->place(part, m_canvasWidth, k, m_count - 1);
                }
                if (mapped.image.isNull())
                    continue;
                // The mapped picture moves into the placement itself rather than into images.
                out[i].placements.push_back(render::Placement::holding(std::move(mapped.image), mapped.rect));
                continue;
            }
            out[i].images.push_back(std::move(warped));
            out[i].placements.push_back({&out[i].images.back(), part});
        }
    }
    return out;
}

} // namespace lenticular
