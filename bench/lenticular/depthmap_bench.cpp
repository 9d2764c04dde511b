// What a depth map costs a poster: the 24 × 36-inch print by layer at
// 720 dpi (32 lenses per inch, 15 viewpoints) of the ten-layer rendering
// workload, flat, with a map on its 3000 × 4500 background, and with a map
// on every layer. The ratio to the flat print is the figure to watch
// (BM_MappedOverFlat). Run one benchmark per process (--benchmark_filter)
// for its own peak memory.

#include <algorithm>
#include <ctime>
#include <memory>

#include "bench/lenticular/postersettings.h"
#include "bench/view/benchproject.h"
#include "lenticular/interlacer.h"
#include "model/rowsink.h"
#include "model/depthmap.h"
#include "peak_memory.h"
#include "view/render.h"

namespace {

using benchposter::kDpi;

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

bool print(const CVemoDoc& doc)
{
    lenticular::NullSink sink;
    return lenticular::interlaceProject(doc, benchposter::settings(doc), sink).ok();
}

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

void BM_PosterWithDepthMaps(benchmark::State& state)
{
    const CVemoDoc& doc = project(int(state.range(0)));
    for (auto _ : state) {
        if (!print(doc))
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

// The figure to watch, steadied against a busy machine: the flat and the
// mapped poster printed by turns, each taking its least CPU time of three.
void BM_MappedOverFlat(benchmark::State& state)
{
    const CVemoDoc& flat = project(None);
    const CVemoDoc& mapped = project(Background);
    double best[2] = {1e300, 1e300};
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            const CVemoDoc* docs[2] = {&flat, &mapped};
            for (int i = 0; i < 2; ++i) {
                const double start = processSeconds();
                if (!print(*docs[i]))
                    state.SkipWithError("print failed");
                best[i] = std::min(best[i], processSeconds() - start);
            }
        }
    }
    state.counters["flat_cpu_s"] = best[0];
    state.counters["mapped_cpu_s"] = best[1];
    state.counters["ratio"] = best[1] / best[0];
}
BENCHMARK(BM_MappedOverFlat)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
