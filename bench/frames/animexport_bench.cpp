// The 15 viewpoints of the 10-layer benchmark project as a 1200-pixel-wide
// animation: frame synthesis, scaling and encoding, GIF (0) and WebP (1).

#include <QTemporaryDir>

#include <vector>

#include "bench/view/benchproject.h"
#include "frames/animexport.h"
#include "peak_memory.h"

namespace {

void BM_Animate15At1200(benchmark::State& state)
{
    CVemoDoc doc;
    benchproject::build(doc, 6.0f, 9.0f);
    QTemporaryDir dir;
    const QString path = dir.filePath(state.range(0) ? QStringLiteral("a.webp") : QStringLiteral("a.gif"));
    anim::Options options;
    options.width = 1200;
    for (auto _ : state) {
        std::vector<QImage> frames;
        anim::viewpointFrames(doc, 15, &frames);
        const anim::Result r = anim::writeAnimation(frames, path, options);
        if (!r.ok)
            state.SkipWithError("not written");
    }
    state.SetLabel(state.range(0) ? "webp" : "gif");
    reportPeakMemory(state);
}
BENCHMARK(BM_Animate15At1200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
