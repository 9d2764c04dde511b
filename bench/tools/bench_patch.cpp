// What one brush dab of the patch tool costs on a print-sized photograph
// (6000 x 4000): the dab on the worker's copy with the write-back of the
// changed square, the round trip through the worker thread that the user
// interface waits for on every mouse move, and the partial repaint of the
// 72 x 72 square that follows. The photo correction's rebuild and warp of
// the same size are measured too: they run once per key press or release.

#include <QPainter>

#include "model/imaging.h"
#include "peak_memory.h"
#include "tools/patchbrush.h"
#include "tools/patchworker.h"
#include "tools/photocorrection.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

QImage photo6000()
{
    QImage image = img::create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = qRgba((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255, 255);
    }
    return image;
}

const QImage& shared6000()
{
    static const QImage image = photo6000();
    return image;
}

// Zoom in hundredths; the command 1 clone, 2 erase, 3 transparency, 4 colour-match erase.
void BM_Dab(benchmark::State& state)
{
    const float zoom = float(state.range(0)) / 100.0f;
    const int kind = int(state.range(1));
    QImage image = shared6000().copy();
    patch::Pixels px;
    patch::copyPixels(image, px);
    const patch::BrushMask mask = patch::buildBrushMask(zoom);
    int i = 0;
    for (auto _ : state) {
        // Walk across the picture like a stroke, one brush radius per dab.
        const int cx = 1000 + (i * mask.size / 4) % 4000, cy = 2000;
        QRect changed;
        switch (kind) {
        case 1: changed = patch::cloneDab(px, mask, cx, cy, 300, 200); break;
        case 2: changed = patch::eraseDab(px, mask, cx, cy, 0, 20); break;
        case 3: changed = patch::transparencyDab(px, mask, cx, cy, 128); break;
        default: changed = patch::eraseDab(px, mask, cx, cy, qRgba(120, 40, 30, 255), 20); break;
        }
        patch::writeBack(px, image.bits(), image.bytesPerLine(), changed);
        benchmark::ClobberMemory();
        ++i;
    }
    state.counters["brush_px"] = mask.size;
    reportPeakMemory(state);
}
BENCHMARK(BM_Dab)
    ->ArgNames({"zoom%", "cmd"})
    ->Args({100, 1})->Args({100, 2})->Args({100, 3})->Args({100, 4})
    ->Args({50, 1})
    ->Args({10, 1})->Args({10, 2})->Args({10, 3})->Args({10, 4})
    ->Unit(benchmark::kMicrosecond);

// Issue a dab and wait for it, as the mouse handler does.
void BM_WorkerRoundTrip(benchmark::State& state)
{
    QImage image = shared6000().copy();
    PatchWorker::Inputs in;
    in.zoom = float(state.range(0)) / 100.0f;
    in.sourceX = 100, in.sourceY = 100, in.anchorX = 400, in.anchorY = 300;
    PatchWorker worker(image, in);
    worker.waitIdle();
    int i = 0;
    for (auto _ : state) {
        in.brushX = 200 + (i * 5) % 400;
        in.brushY = 200;
        worker.issue(PatchWorker::Clone, in);
        worker.waitIdle();
        ++i;
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_WorkerRoundTrip)->ArgName("zoom%")->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);

// The square the dialog repaints after each dab: checkerboard, then the
// matching part of the picture scaled by the zoom.
void BM_PartialRepaint(benchmark::State& state)
{
    const double zoom = double(state.range(0)) / 100.0;
    const QImage& image = shared6000();
    QImage view = img::create(1000, 700);
    QImage checker = img::create(20, 20);
    checker.fill(0xFFFFFFFF);
    int i = 0;
    for (auto _ : state) {
        const int bx = 200 + (i * 20) % 600, by = 300;
        QPainter p(&view);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.fillRect(QRect(bx, by, 72, 72), QBrush(checker));
        p.drawImage(QRectF(bx, by, 72, 72), image, QRectF((500 + bx) / zoom, (500 + by) / zoom, 72 / zoom, 72 / zoom));
        ++i;
    }
}
BENCHMARK(BM_PartialRepaint)->ArgName("zoom%")->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_PhotoRebuild(benchmark::State& state)
{
    const QImage& right = shared6000();
    QImage corrected = photo::startCorrected(right, kWidth, kHeight);
    photo::Transform t;
    t.angle = 0.5f;
    t.shiftX = 3;
    for (auto _ : state)
        photo::drawCorrected(corrected, right, t);
    reportPeakMemory(state);
}
BENCHMARK(BM_PhotoRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WarpVertical(benchmark::State& state)
{
    const QImage& source = shared6000();
    photo::ControlGrid grid = photo::startGrid(kWidth, kHeight);
    grid[5].y += 40;
    grid[10].y -= 25;
    for (auto _ : state) {
        QImage out = photo::warpVertical(source, grid);
        benchmark::DoNotOptimize(out.constBits());
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_WarpVertical)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
