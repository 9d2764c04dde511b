// The 15-frame synthesis of the 10-layer benchmark project, on a 6 × 9 and
// a 24 × 36-inch canvas (both held to 600-pixel frames).

#include <vector>

#include "bench/view/benchproject.h"
#include "frames/framesynth.h"
#include "peak_memory.h"

namespace {

void BM_Frames15(benchmark::State& state)
{
    CVemoDoc doc;
    benchproject::build(doc, state.range(0) ? 24.0f : 6.0f, state.range(0) ? 36.0f : 9.0f);
    std::vector<QImage> computed;
    for (auto _ : state) {
        // Each iteration starts from 15 empty images, so every frame is computed afresh.
        computed.assign(15, QImage());
        frames::FrameJob job;
        job.frameCount = 15;
        job.firstLayer = doc.firstLayer;
        job.canvasWidth = doc.canvasWidth;
        job.canvasHeight = doc.canvasHeight;
        job.frames = &computed;
        frames::FrameWorker worker;
        // Starting and then waiting puts the worker's whole run inside the timing; process CPU
        // time also counts its threads.
        worker.start(job);
        worker.wait();
    }
    // The label reports the frame size frameSize gives this canvas, so the two runs can be
    // compared.
    const frames::FrameSize size = frames::frameSize(doc.canvasWidth, doc.canvasHeight);
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
    reportPeakMemory(state);
}
BENCHMARK(BM_Frames15)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
