#include "lenticular/depthbudget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/contourset.h"
#include "contour/depthwarp.h"
#include "view/viewpoint.h"
#include "lenticular/interlacer.h"
#include "lenticular/lens.h"
#include "model/vemodoc.h"

namespace lenticular {

namespace {

// A point this close to the edge touches it (floats stored in inches).
constexpr double kEdge = 1e-6;

// The depths a contour's relief adds to its layer: a span's shift is how
// far (in the warped picture's pixels) that point moves across the whole
// sequence, which is what a depth of shift × inchesPerPixel × 200 /
// canvasWidth does.
void spanDepths(const Layer& owner, const Layer& layer, double canvasWidth, double* lo, double* hi)
{
    *lo = *hi = 0;
    if (!layer.contour || layer.spans.empty() || !(canvasWidth > 0))
        return;
    const QSize drawn = layerFrameSize(owner, layer);
    const double pixels = drawn.isEmpty() ? double(spanBoxOf(layer.spans).w) : double(drawn.width());
    if (!(pixels > 0))
        return;
    const double perShift = std::fabs(double(layer.width)) / pixels * 200.0 / canvasWidth;
    for (const Span& s : layer.spans) {
        *lo = std::min(*lo, s.shift * perShift);
        *hi = std::max(*hi, s.shift * perShift);
    }
}

LayerBudget layerBudget(const frames::FrameLayer& item, double canvasWidth, double lpi, int frames)
{
    const Layer& l = *item.layer;
    LayerBudget b;
    b.layer = item.layer;
    b.name = l.name;
    double lo = 0, hi = 0;
    spanDepths(*item.owner, l, canvasWidth, &lo, &hi);
    if (!l.depthMap.isNull()) {
        // Every pixel of the map adds its own depth on top of the contour's.
        lo += std::min(l.depthMap.near, l.depthMap.far);
        hi += std::max(l.depthMap.near, l.depthMap.far);
    }
    b.ranged = lo != 0 || hi != 0 || !l.depthMap.isNull();
    b.nearDepth = l.depth + lo;
    b.farDepth = l.depth + hi;
    b.perStep = std::max(lenticulesPerStep(b.nearDepth, canvasWidth, lpi, frames),
                         lenticulesPerStep(b.farDepth, canvasWidth, lpi, frames));
    b.total = b.perStep * (frames - 1);
    b.over = b.perStep > 1;
    if (b.nearDepth < 0) {
        // In front of the print it moves left from the left view to the
        // right one and so leaves through the canvas's left edge.
        const double left = std::min(double(l.x), double(l.x) + l.width);
        const double right = std::max(double(l.x), double(l.x) + l.width);
        const double leftmost = left + b.nearDepth * canvasWidth / 200.0;
        b.window = leftmost <= kEdge && right > 0;
    }
    return b;
}

QString overText(const LayerBudget& b)
{
    return QStringLiteral("“%1”每帧移动 %2 条光栅，超过 1 条，会出现重影。").arg(b.name, QString::number(b.perStep, 'f', 1));
}

int32_t scaledWhole(int32_t value, double factor)
{
    const double v = std::round(double(value) * factor);
    return int32_t(std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

} // namespace

double lenticulesPerStep(double depth, double canvasWidth, double lpi, int frames)
{
    if (frames < 2)
        return 0;
    return std::fabs(depth) * canvasWidth / 200.0 / (frames - 1) * lpi;
}

const LayerBudget* DepthBudget::of(const Layer* layer) const
{
    for (const LayerBudget& b : layers)
        if (b.layer == layer)
            return &b;
    return nullptr;
}

bool DepthBudget::anyOver() const
{
    return std::any_of(layers.begin(), layers.end(), [](const LayerBudget& b) { return b.over; });
}

DepthBudget depthBudget(const CVemoDoc& doc, double lpi, int frames)
{
    DepthBudget out;
    out.lpi = lpi;
    out.frames = frames;
    out.canvasWidth = doc.canvasWidth;
    for (const frames::FrameLayer& item : frames::frameLayers(doc.firstLayer)) {
        out.layers.push_back(layerBudget(item, doc.canvasWidth, lpi, frames));
        const int i = int(out.layers.size()) - 1;
        if (out.layers.back().perStep > 0 && (out.worst < 0 || out.layers.back().perStep > out.worstPerStep()))
            out.worst = i;
    }
    return out;
}

DepthBudget depthBudget(const CVemoDoc& doc)
{
    const double lpi = lpiOf(doc.lpi);
    return depthBudget(doc, lpi, defaultFrames(kBudgetDpi, lpi));
}

QString budgetLine(const DepthBudget& budget)
{
    if (budget.worst < 0)
        return {};
    const LayerBudget& w = budget.layers[size_t(budget.worst)];
    return QStringLiteral("最大视差：每帧 %1 条光栅（%2）").arg(QString::number(w.perStep, 'f', 1), w.name);
}

QString layerWarning(const LayerBudget& b)
{
    QStringList lines;
    if (b.over)
        lines << overText(b);
    if (b.window)
        lines << QStringLiteral("“%1”在画面前方并碰到它移出的画布边缘，会被边缘切断。").arg(b.name);
    return lines.join(QLatin1Char('\n'));
}

QString stepText(const LayerBudget& b)
{
    return QStringLiteral("每帧 %1 条").arg(QString::number(b.perStep, 'f', 2));
}

QString budgetWarning(const DepthBudget& budget)
{
    QStringList lines;
    // Only what blurs the print stops it: a layer cut by the edge is marked
    // in the tree and by check, but may be what the picture wants.
    for (const LayerBudget& b : budget.layers)
        if (b.over)
            lines << overText(b);
    if (lines.isEmpty())
        return {};
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n可用“编辑 → 适应光栅深度”缩小深度。是否继续打印？");
}

double fitFactor(const DepthBudget& budget)
{
    const double worst = budget.worstPerStep();
    return worst > 0 ? 1.0 / worst : 0;
}

void scaleDepths(CVemoDoc& doc, double factor)
{
    doc.forEachLayer([factor](Layer* l) {
        l->depth = scaledWhole(l->depth, factor);
        if (!l->depthMap.isNull()) {
            l->depthMap.near = scaledWhole(l->depthMap.near, factor);
            l->depthMap.far = scaledWhole(l->depthMap.far, factor);
        }
        if (l->contour) {
            for (Span& s : l->spans)
                s.shift = scaledWhole(s.shift, factor);
            forEachPreOrder(l->contour->root, [factor](Anchor* a) { a->sideX = float(a->frontX + a->offset() * factor); });
        }
    });
}

} // namespace lenticular
