// A long editing session on a print-size photograph: every edit makes a new
// picture and is kept for undo; the history must stay within its budget.

#include <QUndoStack>

#include <algorithm>

#include "model/imaging.h"
#include "model/undo.h"
#include "model/vemodoc.h"
#include "peak_memory.h"

namespace {

void BM_HundredPictureEdits(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    for (auto _ : state) {
        CVemoDoc doc;
        Layer* layer = CVemoDoc::newLayer();
        layer->leftImage = img::create(w, h);
        layer->leftImage.fill(0xFF000000);
        doc.appendTopLayer(layer);
        auto& history = static_cast<undo::History&>(*doc.undoStack());
        qint64 most = 0;
        for (int i = 1; i <= 100; ++i) {
            // Writing into the shared picture detaches it: the step keeps the old one.
            undo::record(doc, QStringLiteral("edit"), [&] { layer->leftImage.setPixel(i, i, 0xFFFFFFFF); });
            most = std::max(most, history.pictureBytes());
            if (history.pictureBytes() > history.pictureBudget())
                state.SkipWithError("history over its picture budget");
        }
        state.counters["steps_kept"] = history.count();
        state.counters["history_MiB"] = most / 1048576.0;
        state.counters["budget_MiB"] = history.pictureBudget() / 1048576.0;
    }
    reportPeakMemory(state);
}

} // namespace

BENCHMARK(BM_HundredPictureEdits)->Args({6000, 4000})->Iterations(1)->Unit(benchmark::kMillisecond);
