#pragma once
// The pictures of a whole project: the left view, the right view (every
// layer moved by its depth) and the red-cyan anaglyph, rendered into any
// ARGB target at the target's resolution. The view, the exports and
// printing all draw through these.

#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

#include "view/anaglyph.h"
#include "view/scaledraw.h"
#include "view/viewpointdraw.h"

class CVemoDoc;
struct Layer;

// trunc(canvas size × dpi): the pixel size of the canvas at a resolution.
// The view's picture is 72 dpi, the anaglyph export 150, the pair 300.
// A side is 0 when it would pass pixelbudget::kMaxSide: a canvas read from a
// file may claim any size, and what cannot be drawn is refused before any
// table or band is allocated for it.
QSize canvasPixelSize(const CVemoDoc& doc, double dpi);
// Why the canvas cannot be drawn at this resolution; empty when it can.
QString canvasSizeProblem(const CVemoDoc& doc, double dpi);

// How far the right view moves a layer of this depth: depth × canvasWidth / 200 inches.
double rightViewShift(int depth, float canvasWidth);

// The pictures a view draws, in drawing order: the left view is the first
// viewpoint and the right view the last (view/viewpointdraw.h), so a visible
// owner is drawn with its visible sub-layers over it, a pair shows its right
// image on the right and contoured and mapped layers are warped, as in the
// frames and the print. warp, when given, makes the contour warps (the
// view keeps them between drawings).
std::vector<render::Placement> viewPlacements(const CVemoDoc& doc, bool showLeft, const render::LayerWarp& warp = {});

// Renders the left (showLeft) or right view over an opaque black
// background. False when memory ran out or the target is unusable.
bool RenderComposite(const CVemoDoc& doc, bool showLeft, const render::RenderTarget& target,
                     const render::Progress& progress = {}, const render::LayerWarp& warp = {});
bool RenderComposite(const CVemoDoc& doc, bool showLeft, QImage& target, const render::Progress& progress = {},
                     const render::LayerWarp& warp = {});

// Renders the red-cyan anaglyph, both views mixed by the method (grey: red
// is the luminance of the left view, green and blue that of the right view),
// alpha 255. A project without layers leaves the target as it was.
bool RenderAnaglyph(const CVemoDoc& doc, const render::RenderTarget& target, const render::Progress& progress = {},
                    AnaglyphMethod method = AnaglyphMethod::Gray, const render::LayerWarp& warp = {});
bool RenderAnaglyph(const CVemoDoc& doc, QImage& target, const render::Progress& progress = {},
                    AnaglyphMethod method = AnaglyphMethod::Gray, const render::LayerWarp& warp = {});

// The luminance both views are reduced to: (0.114 B + 0.587 G) + 0.299 R in
// double precision, truncated.
inline int anaglyphLuminance(QRgb p)
{
    return anaglyph::luminance(p);
}

// Combines one row of each view into the anaglyph, in place in the left row.
void combineAnaglyphRow(QRgb* left, const QRgb* right, int width, AnaglyphMethod method = AnaglyphMethod::Gray);
