// Loading a project whose tree is long rather than heavy: one layer with
// hundreds of thousands of sub-layers (a file of a few MB). Linking each
// sub-layer is one step, so the time grows with the count, not its square.

#include <QBuffer>
#include <QCoreApplication>

#include "craftedfiles.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "peak_memory.h"

namespace {

void BM_LoadSubLayers(benchmark::State& state)
{
    const QByteArray bytes = crafted::manySubLayers(int(state.range(0)));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        CVemoDoc doc;
        if (!loadProject(doc, &buffer).complete)
            state.SkipWithError("the project did not load");
    }
    state.counters["file_MiB"] = bytes.size() / 1048576.0;
    reportPeakMemory(state);
}
BENCHMARK(BM_LoadSubLayers)->Arg(80000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
