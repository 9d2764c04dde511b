#pragma once
// Relief from a depth map: every row of a layer's picture is warped
// sideways, each pixel by its own depth, for any viewpoint between the left
// view (k = 0) and the right view (k = n). Nearer pixels (whiter in the map)
// cover farther ones; where the shift opens a gap between two neighbours,
// or uncovers the picture's side, the opening is filled with the
// background beside it mirrored about the edge, so the background seems to
// go on behind the foreground, with its texture, instead of the foreground
// being smeared or one colour being drawn along the row. Every row of the
// warped picture is covered across its whole extent.
// Rows are independent, so a large print can warp just the rows of a band.

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <vector>

#include "model/depthmap.h"

namespace mapwarp {

// Neighbours whose centres move further apart than this are a gap behind
// an edge rather than a stretched surface.
constexpr double kHoleGap = 2.0;

// How many picture columns one unit of depth moves a pixel in viewpoint k
// of a sequence whose last viewpoint is n (the frame shift rule: depth ×
// canvasWidth × k / (n × 200) inches), for a picture pictureWidth columns
// wide drawn rectWidth inches wide. 0 when n is 0 or the rectangle has no width.
double pixelsPerDepth(float canvasWidth, int k, int n, int pictureWidth, double rectWidth);

// The columns of a warped picture relative to the source picture's column 0.
struct Extent {
    int left = 0;
    int width = 0;
};
Extent extentOf(const DepthMap& map, int pictureWidth, double pixelsPerDepth);

// Warps the rows `rows` holds: rows rowFrom … of a picture fullHeight rows
// high (the map is stretched over the whole). The result has extent.width
// columns (column 0 is source column extent.left) and as many rows as
// `rows`; null when memory runs out.
QImage warpRows(const QImage& rows, int rowFrom, int fullHeight, const DepthMap& map, double pixelsPerDepth,
                const Extent& extent);

// A picture and where it goes on the canvas, in inches.
struct Placed {
    QImage image;
    QRectF rect;
};

// Rows of a picture made ready to be warped for many viewpoints: a print
// warps the same rows once per frame, and the map's levels and the
// premultiplied colours are the same for all of them.
class PreparedRows {
public:
    // Null (isNull) when memory runs out or there is nothing to warp.
    PreparedRows(const QImage& rows, int rowFrom, int fullHeight, const DepthMap& map);
    bool isNull() const { return m_width <= 0; }

    // As warpRows, for these rows.
    QImage warp(double pixelsPerDepth, const Extent& extent) const;
    // As warpPlaced, for these rows drawn unwarped into rowsRect.
    Placed place(const QRectF& rowsRect, float canvasWidth, int k, int n) const;

private:
    QImage m_rows;
    const DepthMap* m_map = nullptr;
    int m_width = 0, m_height = 0;
    std::vector<uint64_t> m_colours;   // premultiplied, row after row
    std::vector<float> m_levels;       // 0 … 1, row after row
};

// `rows` (rows rowFrom … of a picture fullHeight high) drawn unwarped into
// rowsRect, warped for viewpoint k of n by the map: the warped rows and the
// wider rectangle they go into. Without a map or a shift, the rows as they
// are; a null image when memory runs out.
Placed warpPlaced(const QImage& rows, int rowFrom, int fullHeight, const QRectF& rowsRect, const DepthMap& map,
                  float canvasWidth, int k, int n);

} // namespace mapwarp
