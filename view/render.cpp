/*
 * Turns a project into its left view, its right view or its red-cyan anaglyph on any 32-bit ARGB
 * target, and works out the canvas size at a resolution. A composite view goes through
 * viewPlacements into render::drawPlacements, which clears the target to opaque black and then
 * draws the layers band by band. The anaglyph builds one ScaledDraw per view. In each band it
 * draws the left view straight into the target and the right view into a scratch buffer the size
 * of the band, then mixes the two row by row. A std::bad_alloc is caught and comes back as false.
 */
#include "view/render.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "view/viewpoint.h"
#include "model/pixelbudget.h"
#include "model/vemodoc.h"
#include "view/viewpointdraw.h"

namespace {

// The background of every view has alpha 255, so the transparent parts of the layers show black
// and the result is fully opaque.
constexpr QRgb kOpaqueBlack = 0xFF000000u;
// Rows per band. This also limits the anaglyph's scratch buffer to the target width × 32 pixels
// for each band.
constexpr int kBandRows = 32;

} // namespace

QSize canvasPixelSize(const CVemoDoc& doc, double dpi)
{
    auto pixels = [](double v) {
        // Truncated toward zero; absurd sizes become 0, which no bitmap accepts.
        // Inches are stored as float, so 48 / 300 comes back as 47.99999 pixels:
        // a thousandth of a pixel is float noise, not a lost column.
        v += 1e-3;
        // The upper bound is exclusive, so a value that truncates to exactly kMaxSide is still
        // accepted, and NaN fails isfinite. Example: 8.5 inches at 72 dpi gives 612.001, which
        // becomes 612.
        return std::isfinite(v) && v > 0 && v < pixelbudget::kMaxSide + 1.0 ? int(v) : 0;
    };
    // Each side is checked on its own. Either side coming back as 0 makes the QSize empty, and
    // that is the refusal canvasSizeProblem tests for.
    return {pixels(double(doc.canvasWidth) * dpi), pixels(double(doc.canvasHeight) * dpi)};
}

QString canvasSizeProblem(const CVemoDoc& doc, double dpi)
{
    if (!canvasPixelSize(doc, dpi).isEmpty())
        return {};
    return QStringLiteral("画布尺寸 (%1 × %2 英寸) 在 %3 dpi 下无法绘制（每边最多 %4 像素）！")
        .arg(double(doc.canvasWidth))
        .arg(double(doc.canvasHeight))
        .arg(dpi)
        .arg(pixelbudget::kMaxSide);
}

double rightViewShift(int depth, float canvasWidth)
{
    // Uses the view's right viewpoint among kViewViewpoints, so this shift matches what
    // RenderComposite draws for the right view.
    return frames::FrameShift(depth, canvasWidth, render::viewViewpoint(false), render::kViewViewpoints);
}

std::vector<render::Placement> viewPlacements(const CVemoDoc& doc, bool showLeft, const render::LayerWarp& warp)
{
    // viewViewpoint(showLeft) picks the first viewpoint or the last one.
    return render::viewpointPlacements(doc.firstLayer, doc.canvasWidth, render::viewViewpoint(showLeft),
                                       render::kViewViewpoints, warp);
}

bool RenderComposite(const CVemoDoc& doc, bool showLeft, const render::RenderTarget& target,
                     const render::Progress& progress, const render::LayerWarp& warp)
{
    // The try also covers viewPlacements, which may allocate warped pictures before drawPlacements
    // runs.
    try {
        return render::drawPlacements(viewPlacements(doc, showLeft, warp), target, kOpaqueBlack, progress);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool RenderComposite(const CVemoDoc& doc, bool showLeft, QImage& target, const render::Progress& progress,
                     const render::LayerWarp& warp)
{
    return RenderComposite(doc, showLeft, render::RenderTarget::of(target), progress, warp);
}

void combineAnaglyphRow(QRgb* left, const QRgb* right, int width, AnaglyphMethod method)
{
    anaglyph::mixRow(left, right, width, method);
}

bool RenderAnaglyph(const CVemoDoc& doc, const render::RenderTarget& target, const render::Progress& progress,
                    AnaglyphMethod method, const render::LayerWarp& warp)
{
    // A project without layers succeeds before the target is even checked, so an unusable target
    // still returns true here.
    if (!doc.firstLayer)
        return true;
    if (!target.isValid())
        return false;
    try {
        const auto leftPlacements = viewPlacements(doc, true, warp);
        const auto rightPlacements = viewPlacements(doc, false, warp);
        const render::ScaledDraw left(leftPlacements, target.width, target.height, target.dpiX, target.dpiY);
        const render::ScaledDraw right(rightPlacements, target.width, target.height, target.dpiX, target.dpiY);
        // This estimate decides through workersFor whether threads are started. Example: a 1000 ×
        // 1000 target with two pictures in each view gives 1e6 × 7 = 7e6, which is above the 2e6
        // threshold.
        const double work = double(target.width) * target.height * (leftPlacements.size() + rightPlacements.size() + 3);
        // Each band renders both views and combines them at once, so the
        // right view never needs a bitmap of the whole canvas.
        return render::forEachBand(
            target.height, kBandRows, render::workersFor(work),
            [&](int y0, int y1) {
                const int rows = y1 - y0;
                // The scratch starts opaque black, so the right view gets the same background as
                // the left view cleared in the target.
                std::vector<QRgb> scratch(size_t(target.width) * size_t(rows), kOpaqueBlack);
                for (int y = y0; y < y1; ++y)
                    std::fill_n(target.row(y), target.width, kOpaqueBlack);
                left.drawRows(reinterpret_cast<uchar*>(target.row(y0)), target.bytesPerLine, y0, y1);
                // The scratch is packed tightly, so its stride is width × 4 bytes. The target
                // keeps its own bytesPerLine, because it may be part of a wider bitmap.
                right.drawRows(reinterpret_cast<uchar*>(scratch.data()), qsizetype(target.width) * 4, y0, y1);
                // Mixing writes into the target rows, which already hold the left view, and reads
                // the matching scratch row.
                for (int y = y0; y < y1; ++y)
                    combineAnaglyphRow(target.row(y), scratch.data() + size_t(y - y0) * size_t(target.width), target.width,
                                       method);
                return true;
            },
            progress);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool RenderAnaglyph(const CVemoDoc& doc, QImage& target, const render::Progress& progress, AnaglyphMethod method,
                    const render::LayerWarp& warp)
{
    // Checked before wrapping, so an empty project leaves even a null QImage untouched and reports
    // success.
    if (!doc.firstLayer)
        return true;
    return RenderAnaglyph(doc, render::RenderTarget::of(target), progress, method, warp);
}
