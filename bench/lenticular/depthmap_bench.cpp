// What a depth map costs a poster: the 24 × 36-inch print by layer at
// 720 dpi (32 lenses per inch, 15 viewpoints) of the ten-layer rendering
// workload, flat, with a map on its 3000 × 4500 background, and with a map
// on every layer. The ratio to the flat print is the figure to watch. Run
// one benchmark per process (--benchmark_filter) for its own peak memory.

#include <memory>

#include "bench/view/benchproject.h"
#include "lenticular/interlacer.h"
#include "lenticular/rowsink.h"
#include "model/depthmap.h"
#include "peak_memory.h"
#include "view/render.h"

namespace {

constexpr double kDpi = 720;

enum Maps { None = 0, Background = 1, Every = 2 };

const CVemoDoc& project(int maps)
{
    static std::unique_ptr<CVemoDoc> docs[3];
    if (!docs[maps]) {
        docs[maps] = std::make_unique<CVemoDoc>();
        CVemoDoc& doc = *docs[maps];
        benchproject::build(doc, 24, 36);
        doc.lpi = 32;
        for (Layer* l = doc.firstLayer; l; l = l->next) {
            if (maps == None || (maps == Background && l != doc.firstLayer))
                continue;
            const QSize size = depthmap::rampSize(l->leftImage.width(), l->leftImage.height());
            l->depthMap = {depthmap::radialRamp(size, {0.5, 0.5}, 0.5), -10, 10};
        }
    }
    return *docs[maps];
}

void BM_PosterWithDepthMaps(benchmark::State& state)
{
    const CVemoDoc& doc = project(int(state.range(0)));
    lenticular::PrintSettings s;
    s.mode = lenticular::OutputMode::ByLayer;
    s.lens.lpi = doc.lpi;
    s.lens.dpi = kDpi;
    s.lens.frames = 15;
    for (auto _ : state) {
        lenticular::NullSink sink;
        if (!lenticular::interlaceProject(doc, s, sink).ok())
            state.SkipWithError("print failed");
    }
    static const char* const labels[] = {"flat", "background mapped", "every layer mapped"};
    state.SetLabel(labels[state.range(0)]);
    const QSize size = canvasPixelSize(doc, kDpi);
    state.counters["Mpixel_per_s"] =
        benchmark::Counter(double(size.width()) * size.height() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    reportPeakMemory(state);
}
BENCHMARK(BM_PosterWithDepthMaps)
    ->Arg(None)
    ->Arg(Background)
    ->Arg(Every)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1);

} // namespace
