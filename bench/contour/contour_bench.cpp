// The relief engine on a print-sized photograph: 3000 x 2000 pixels, a
// closed contour of 200 anchors with offsets, and two branches inside it.

#include <cmath>
#include <memory>

#include "bench/contour/photograph.h"
#include "contour/contourops.h"
#include "contour/depthwarp.h"
#include "contour/separation.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "peak_memory.h"

namespace {

using benchphoto::kHeight;
using benchphoto::kWidth;
using benchphoto::photograph;

// Setting current first makes appendAnchor link the new anchor after `after`; the side position is
// then set on the anchor appendAnchor leaves as current, at its front x plus the offset.
Anchor* put(ContourSet& set, Anchor* after, float fx, float fy, float offset)
{
    set.current = after;
    appendAnchor(set, View::Front, fx, fy);
    set.current->sideX = fx + offset;
    return set.current;
}

// An ellipse of 200 anchors whose offsets grow towards its right side, and
// two vertical branches from its top that bulge to the right.
std::unique_ptr<ContourSet> contour()
{
    auto set = std::make_unique<ContourSet>();
    std::vector<Anchor*> ring;
    Anchor* a = nullptr;
    for (int i = 0; i < 200; ++i) {
        // t starts at −π/2, so anchor 0 lies at the ellipse's top (1500, 100); offsets run from 2
        // at the left to 22 at the right.
        const double t = 2 * M_PI * i / 200 - M_PI / 2;
        const float x = float(1500 + 1300 * std::cos(t)), y = float(1000 + 900 * std::sin(t));
        a = put(*set, a, x, y, float(12 + 10 * std::cos(t)));
        ring.push_back(a);
    }
    // Joining the last anchor to the set's root closes the ring.
    a->joinTo = set->root;
    for (const int at : {190, 10}) {   // top anchors left and right of the middle
        // Anchors 190 and 10 sit 18° either side of the top; each branch starts from that ring
        // anchor.
        Anchor* from = ring[size_t(at)];
        Anchor* b = from;
        for (int k = 1; k <= 8; ++k)
            b = put(*set, b, from->frontX, from->frontY + 200.0f * k, k < 8 ? 45.0f : 5.0f);
    }
    return set;
}

struct Scene {
    // The owner is a single-image layer holding the photograph, with height 2000 / 300 ≈ 6.67; the
    // region layer carrying the contour is inserted as its sub-layer.
    Scene() : owner(CVemoDoc::newLayer())
    {
        owner->kind = LayerKind::Single;
        owner->leftImage = photograph();
        owner->width = 10;
        owner->height = kHeight / 300.0f;
        layer = CVemoDoc::newLayer();
        layer->kind = LayerKind::Region;
        layer->ownerName = owner->name;
        layer->contour = contour();
        CVemoDoc::insertSubLayerFront(owner.get(), layer);
    }
    // Only the region layer is destroyed here; the owner goes afterwards with its unique_ptr.
    ~Scene() { CVemoDoc::destroyLayer(layer); }
    std::unique_ptr<Layer> owner;
    Layer* layer;
};

void BM_BuildSpans(benchmark::State& state)
{
    Scene scene;
    size_t count = 0;
    for (auto _ : state) {
        // Each iteration rebuilds spans over the full 3000 × 2000 frame; the count from the last
        // iteration is reported.
        const std::vector<Span> spans = buildSpans(*scene.layer->contour, kWidth, kHeight);
        count = spans.size();
        benchmark::DoNotOptimize(spans.data());
    }
    state.counters["spans"] = double(count);
    reportPeakMemory(state);
}

void BM_WarpImage(benchmark::State& state)
{
    Scene scene;
    // Warping needs the layer's spans, which separation produces; any other result skips the
    // benchmark.
    if (separateLayer(*scene.layer, *scene.owner) != SeparateResult::Separated) {
        state.SkipWithError("separation refused");
        return;
    }
    const Box box = spanBoxOf(scene.layer->spans);
    // The spans are re-based on the box's x and y once, outside the timed loop, so that only
    // warpImage is measured.
    const std::vector<Span> spans = offsetSpans(scene.layer->spans, box.x, box.y);
    for (auto _ : state) {
        const QImage frame = warpImage(*scene.layer, 7, 14, spans, int(box.w));
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["pixels"] = double(box.w * box.h);
    reportPeakMemory(state);
}

void BM_SeparateLayer(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        const int result = separateLayer(*scene.layer, *scene.owner);
        benchmark::DoNotOptimize(result);
    }
    // The span count left by the last separation.
    state.counters["spans"] = double(scene.layer->spanCount());
    reportPeakMemory(state);
}

} // namespace

BENCHMARK(BM_BuildSpans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeparateLayer)->Unit(benchmark::kMillisecond);
