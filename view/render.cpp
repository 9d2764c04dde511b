#include "view/render.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "contour/depthmapwarp.h"
#include "view/viewpoint.h"
#include "model/layer.h"
#include "model/pixelbudget.h"
#include "model/vemodoc.h"

namespace {

constexpr QRgb kOpaqueBlack = 0xFF000000u;
constexpr int kBandRows = 32;

// The right view of a layer with a depth map is its picture warped by the
// map: a pair's right photograph stands for the same relief, so it is not
// used; a cut-out's right picture already holds its contour relief.
void addMappedRight(std::vector<render::Placement>& out, const Layer& layer, float canvasWidth)
{
    const bool cutOut = LayerKind::isCutOut(layer.kind) && !layer.rightImage.isNull();
    const QImage& picture = cutOut ? layer.rightImage : layer.leftImage;
    if (picture.isNull())
        return;
    const QRectF rect(float(layer.x + rightViewShift(layer.depth, canvasWidth)), layer.y, layer.width, layer.height);
    mapwarp::Placed warped =
        mapwarp::warpPlaced(picture, 0, picture.height(), rect, layer.depthMap, canvasWidth, 1, 1);
    if (!warped.image.isNull())
        out.push_back(render::Placement::holding(std::move(warped.image), warped.rect));
}

void addLayer(std::vector<render::Placement>& out, const Layer& layer, bool showLeft, float canvasWidth)
{
    if (!showLeft && !layer.depthMap.isNull())
        return addMappedRight(out, layer, canvasWidth);
    QRectF rect(layer.x, layer.y, layer.width, layer.height);
    // The pictures are the last viewpoint's; only a plain single image may
    // stand in for a right image it does not have.
    const QImage* image = &frames::sideImage(layer, !showLeft);
    if (!showLeft) {
        if (layer.rightImage.isNull() && layer.kind != LayerKind::Single)
            return;
        rect.moveLeft(float(layer.x + rightViewShift(layer.depth, canvasWidth)));
    }
    if (!image->isNull())
        out.push_back({image, rect});
}

} // namespace

QSize canvasPixelSize(const CVemoDoc& doc, double dpi)
{
    auto pixels = [](double v) {
        // Truncated toward zero; absurd sizes become 0, which no bitmap accepts.
        // Inches are stored as float, so 48 / 300 comes back as 47.99999 pixels:
        // a thousandth of a pixel is float noise, not a lost column.
        v += 1e-3;
        return std::isfinite(v) && v > 0 && v < pixelbudget::kMaxSide + 1.0 ? int(v) : 0;
    };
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
    return double(depth) * double(canvasWidth) / 200.0;
}

std::vector<render::Placement> viewPlacements(const CVemoDoc& doc, bool showLeft)
{
    std::vector<render::Placement> out;
    for (const Layer* top = doc.firstLayer; top; top = top->next) {
        if (top->visible) {
            addLayer(out, *top, showLeft, doc.canvasWidth);
            continue;
        }
        for (const Layer* sub = top->firstChild; sub; sub = sub->next)
            if (sub->visible)
                addLayer(out, *sub, showLeft, doc.canvasWidth);
    }
    return out;
}

bool RenderComposite(const CVemoDoc& doc, bool showLeft, const render::RenderTarget& target,
                     const render::Progress& progress)
{
    return render::drawPlacements(viewPlacements(doc, showLeft), target, kOpaqueBlack, progress);
}

bool RenderComposite(const CVemoDoc& doc, bool showLeft, QImage& target, const render::Progress& progress)
{
    return RenderComposite(doc, showLeft, render::RenderTarget::of(target), progress);
}

void combineAnaglyphRow(QRgb* left, const QRgb* right, int width, AnaglyphMethod method)
{
    anaglyph::mixRow(left, right, width, method);
}

bool RenderAnaglyph(const CVemoDoc& doc, const render::RenderTarget& target, const render::Progress& progress,
                    AnaglyphMethod method)
{
    if (!doc.firstLayer)
        return true;
    if (!target.isValid())
        return false;
    try {
        const auto leftPlacements = viewPlacements(doc, true);
        const auto rightPlacements = viewPlacements(doc, false);
        const render::ScaledDraw left(leftPlacements, target.width, target.height, target.dpiX, target.dpiY);
        const render::ScaledDraw right(rightPlacements, target.width, target.height, target.dpiX, target.dpiY);
        const double work = double(target.width) * target.height * (leftPlacements.size() + rightPlacements.size() + 3);
        // Each band renders both views and combines them at once, so the
        // right view never needs a bitmap of the whole canvas.
        return render::forEachBand(
            target.height, kBandRows, render::workersFor(work),
            [&](int y0, int y1) {
                const int rows = y1 - y0;
                std::vector<QRgb> scratch(size_t(target.width) * size_t(rows), kOpaqueBlack);
                for (int y = y0; y < y1; ++y)
                    std::fill_n(target.row(y), target.width, kOpaqueBlack);
                left.drawRows(reinterpret_cast<uchar*>(target.row(y0)), target.bytesPerLine, y0, y1);
                right.drawRows(reinterpret_cast<uchar*>(scratch.data()), qsizetype(target.width) * 4, y0, y1);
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

bool RenderAnaglyph(const CVemoDoc& doc, QImage& target, const render::Progress& progress, AnaglyphMethod method)
{
    if (!doc.firstLayer)
        return true;
    return RenderAnaglyph(doc, render::RenderTarget::of(target), progress, method);
}
