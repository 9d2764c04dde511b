#pragma once
// Exact, non-antialiased drawing of cardinal splines into ARGB32 bitmaps.
//
// The span scan tells curves apart by their exact pixel values (the pen
// colour carries the nesting level, and overlapping curves leave blended
// values), so every pixel this draws must hold a predictable value. The
// platform painter rounds through premultiplied colour and changes such
// values; this rasteriser does not: a stroke covers each of its pixels once
// and composites its colour source-over in integer arithmetic.

#include <QImage>
#include <QPoint>
#include <QPointF>

#include <cstdint>
#include <vector>

namespace raster {

// Non-premultiplied source-over of src onto dst (both 0xAARRGGBB), rounded.
// A colour with alpha 0x80 over a transparent pixel leaves exactly itself.
uint32_t blendOver(uint32_t dst, uint32_t src);

// The polyline that follows the cardinal spline (tension 0.5) through the
// points to within a tenth of a pixel. Parts of the curve that lie wholly
// outside `keep` are replaced by their chords, so far-away anchors cost
// nothing and a closed outline stays closed. The first point is pts[0]; a
// closed spline ends back at it.
std::vector<QPointF> flattenCardinal(const std::vector<QPoint>& pts, bool closed, const QRectF& keep);

// Pixels (as y * width + x, sorted, each once) of a 1-pixel line along the
// polyline, clipped to width x height. A pixel's centre is its integer
// coordinate.
std::vector<int64_t> strokePixels(const std::vector<QPointF>& polyline, int width, int height);

// Draws the spline through the points with a 1-pixel pen (nothing for
// fewer than two points).
void strokeCardinal(QImage& image, const std::vector<QPoint>& pts, bool closed, uint32_t argb);

// Fills the closed spline's inside (even-odd, pixel centres) and then draws
// its outline with a 1-pixel pen of the same colour, as a closed curve is
// filled and outlined in one go elsewhere in the program.
void fillAndStrokeCardinal(QImage& image, const std::vector<QPoint>& pts, uint32_t argb);

// An anchor coordinate rounded to a pixel: +0.5, truncated toward zero.
// Values far outside any picture (or not numbers) are held to a range
// whose arithmetic cannot overflow.
int roundCoordinate(float v);

} // namespace raster
