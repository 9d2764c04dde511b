// What one recomposition of the view costs now that its pictures are the
// first and last viewpoint: a 3000 × 2000 photograph shown as its owner with
// a contoured region of 200 anchors cut out of it, at the view's 72 dpi,
// with the region warped anew each time or taken from the view's warp cache
// (an edit elsewhere); and the snapshot the view takes for its worker, which
// carries the contour and its spans.

#include <cmath>
#include <memory>

#include "bench/contour/photograph.h"
#include "contour/contourops.h"
#include "contour/separation.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "peak_memory.h"
#include "view/render.h"
#include "view/rendersnapshot.h"
#include "view/warpcache.h"

namespace {

using benchphoto::kHeight;
using benchphoto::kWidth;
using benchphoto::photograph;

// An ellipse of 200 anchors whose offsets grow towards its right side.
std::unique_ptr<ContourSet> ellipse()
{
    auto set = std::make_unique<ContourSet>();
    for (int i = 0; i < 200; ++i) {
        const double t = 2 * M_PI * i / 200 - M_PI / 2;
        const float x = float(1500 + 1300 * std::cos(t)), y = float(1000 + 900 * std::sin(t));
        appendAnchor(*set, View::Front, x, y);
        set->current->sideX = x + float(12 + 10 * std::cos(t));
    }
    set->current->joinTo = set->root;
    return set;
}

// The photograph, visible, with its region over it; false when the region
// could not be separated.
bool build(CVemoDoc& doc)
{
    doc.canvasWidth = 10;
    doc.canvasHeight = kHeight / 300.0f;
    Layer* owner = CVemoDoc::newLayer();
    owner->name = QStringLiteral("photo");
    owner->kind = LayerKind::Single;
    owner->leftImage = photograph();
    owner->width = doc.canvasWidth;
    owner->height = doc.canvasHeight;
    doc.appendTopLayer(owner);
    Layer* region = CVemoDoc::newLayer();
    region->name = QStringLiteral("region");
    region->kind = LayerKind::Region;
    region->ownerName = owner->name;
    region->depth = -8;
    region->contour = ellipse();
    if (separateLayer(*region, *owner) != SeparateResult::Separated) {
        CVemoDoc::destroyLayer(region);
        return false;
    }
    CVemoDoc::appendSubLayer(owner, region);
    return true;
}

CVemoDoc* project()
{
    static std::unique_ptr<CVemoDoc> doc;
    if (!doc) {
        doc = std::make_unique<CVemoDoc>();
        if (!build(*doc))
            doc.reset();
    }
    return doc.get();
}

// range(0): 0 the left view, 1 the right view, 2 the anaglyph; range(1): 1
// with the warps kept from the drawing before.
void BM_ViewRecompose72(benchmark::State& state)
{
    const CVemoDoc* doc = project();
    if (!doc) {
        state.SkipWithError("separation refused");
        return;
    }
    const QSize size = canvasPixelSize(*doc, 72);
    QImage picture = img::create(size.width(), size.height());
    img::setDpi(picture, 72, 72);
    const int mode = int(state.range(0));
    render::WarpCache cache;
    const render::LayerWarp warp = state.range(1) ? cache.warper() : render::LayerWarp();
    auto draw = [&] {
        return mode == 2 ? RenderAnaglyph(*doc, picture, {}, AnaglyphMethod::Gray, warp)
                         : RenderComposite(*doc, mode == 0, picture, {}, warp);
    };
    draw();
    for (auto _ : state)
        benchmark::DoNotOptimize(draw());
    state.SetLabel(std::string(mode == 0 ? "left" : mode == 1 ? "right" : "anaglyph") +
                   (state.range(1) ? ", cached warps" : ", warped each time"));
    reportPeakMemory(state);
}
BENCHMARK(BM_ViewRecompose72)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_RenderSnapshot(benchmark::State& state)
{
    const CVemoDoc* doc = project();
    if (!doc) {
        state.SkipWithError("separation refused");
        return;
    }
    for (auto _ : state) {
        const std::unique_ptr<CVemoDoc> snapshot = snapshotForRendering(*doc);
        benchmark::DoNotOptimize(snapshot.get());
    }
    state.counters["spans"] = double(doc->firstLayer->firstChild->spanCount());
    reportPeakMemory(state);
}
BENCHMARK(BM_RenderSnapshot)->Unit(benchmark::kMicrosecond);

} // namespace
