#pragma once
// The relief of a contoured layer: the contour set's front and side curves
// become row spans (a crossing's column and how far its side partner lies
// from it), and the spans warp the layer's image row by row for any frame
// between the left view (frame 0) and the right view (frame n).

#include <QImage>
#include <QSize>

#include <climits>
#include <cstdint>
#include <vector>

#include "model/layer.h"

// An integer rectangle in owner pixels. Wide enough for any span a damaged
// file may hold, so comparisons never overflow.
struct Box {
    int64_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
// Whether a lies inside b (edges may touch).
bool boxInside(const Box& a, const Box& b);
Box boxUnion(const Box& a, const Box& b);
// The span box: left = min of every x and x + shift, right = max of the
// same and 0, top = min y, bottom = max y and 0. All zero for no spans.
Box spanBoxOf(const std::vector<Span>& spans);
// The spans moved by (-dx, -dy), e.g. made relative to a box.
std::vector<Span> offsetSpans(const std::vector<Span>& spans, int64_t dx, int64_t dy);

// Draws the chain starting at `first` and all its branch chains into two
// transparent canvases: front positions on `front`, side positions on
// `side`, 1-pixel curves of colour 0x80000000 + nesting level.
void drawContourCurves(const Anchor* first, QImage& front, QImage& side, int level);

// The spans of a contour set drawn on a width x height image, in row order
// and left to right within a row. Empty, with *outOfMemory set, when the
// scratch pictures cannot be made.
std::vector<Span> buildSpans(const ContourSet& set, int width, int height, bool* outOfMemory = nullptr);

// Lays source pixels [from, to) side by side into a destination row from
// the column `pos` on, each covering `scale` destination columns with area
// weighting; returns the position after the run. Source columns outside
// [0, srcWidth) read as transparent; destination columns outside
// [0, width) are neither read nor written. `first` marks the first pixel
// written in the row, whose colour is restored from its partial coverage.
float resampleRun(QRgb* dst, float pos, int width, const QRgb* src, int srcWidth, int from, int to, float scale,
                  bool first);

// The layer's image warped by k/n of its displacement (0 when n is 0), with
// spans relative to the result's top-left corner. Null when there is no
// source image or the result cannot be made. Rows are independent, so a
// part of the picture can be made alone: the result then holds rows
// rowFrom … rowTo − 1 (clipped to the image) and nothing else.
QImage warpImage(const Layer& layer, int k, int n, const std::vector<Span>& spans, int width, int rowFrom = 0,
                 int rowTo = INT_MAX);

// Frame k of n of a contoured layer (the owner is the layer itself for a
// top-level layer); null when the layer has no spans, their box does not fit
// the owner's left image, or memory runs out. The frame is drawn into the
// layer's rectangle, where frame 0 is the undisplaced image and frame n the
// right view.
QImage renderLayerFrame(const Layer& owner, const Layer& layer, int k, int n);
// Rows rowFrom … rowTo − 1 of renderLayerFrame (clipped to it), for drawing
// a large picture band by band without the whole warped frame in memory.
QImage renderLayerFrameRows(const Layer& owner, const Layer& layer, int k, int n, int rowFrom, int rowTo);
// The size of renderLayerFrame's picture without making it; empty when it
// would be null for want of spans, a fitting box or a source image.
QSize layerFrameSize(const Layer& owner, const Layer& layer);
