// KeyBlue on a 6000 × 4000 photograph-sized picture: a blue backdrop with
// a textured figure in front of it.

#include <cmath>

#include "model/imaging.h"
#include "model/layer.h"
#include "peak_memory.h"
#include "view/keying.h"

namespace {

// Fills a w × h picture from a fixed seed, so every run keys identical pixels.
QImage bluePhoto(int w, int h)
{
    QImage image = img::create(w, h);
    uint32_t noise = 99;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // A 32-bit linear congruential step; unsigned arithmetic makes it wrap modulo 2^32.
            noise = noise * 1664525u + 1013904223u;
            // The top five bits give n in 0..31, which keeps every channel below 256 (at most
            // 231).
            const int n = int(noise >> 27);
            // Pixels within h / 3 of the centre, about 1333 px for 4000 rows, form the figure; the
            // rest is backdrop.
            const bool figure = std::hypot(x - w / 2.0, y - h / 2.0) < h / 3.0;
            row[x] = figure ? qRgb(180 + n, 140 + n, 110 + n) : qRgb(20 + n, 40 + n, 200 + n);
        }
    }
    return image;
}

void BM_KeyBlue6000x4000(benchmark::State& state)
{
    const QImage original = bluePhoto(6000, 4000);
    Layer layer;
    for (auto _ : state) {
        // The copy is made with the clock stopped, so each iteration keys an unkeyed picture and
        // only the keying is timed.
        state.PauseTiming();
        layer.leftImage = original.copy();
        state.ResumeTiming();
        KeyBlue(layer);
        benchmark::DoNotOptimize(layer.leftImage.constBits());
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_KeyBlue6000x4000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_KeyTransparent6000x4000(benchmark::State& state)
{
    const QImage original = bluePhoto(6000, 4000);
    Layer layer;
    for (auto _ : state) {
        state.PauseTiming();
        layer.leftImage = original.copy();
        state.ResumeTiming();
        KeyTransparent(-1, layer);
        benchmark::DoNotOptimize(layer.leftImage.constBits());
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_KeyTransparent6000x4000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
