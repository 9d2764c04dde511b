// A depth map from a 6-megapixel stereo pair (3000 × 2000): a textured
// background 8 pixels apart between the photographs and a large square in
// front of it 24 pixels apart.

#include <QImage>
#include <QPainter>

#include <cstdint>

#include "model/imaging.h"
#include "peak_memory.h"
#include "stereo/pairalign.h"
#include "stereo/stereodepth.h"

namespace {

// Canvas size shared by both pictures of the pair.
constexpr int kW = 3000, kH = 2000;

// Deterministic texture from a linear congruential generator seeded per picture. It yields the
// same pixels on every run, so timings compare. The top two seed bits add a jitter of 0 to 3 to
// red.
QImage noise(uint32_t seed, int w, int h)
{
    QImage image = img::create(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Blocks of 3 pixels, so the pair still has texture when matched smaller.
            row[x] = qRgb(int(((x / 3) * 37 + (y / 3) * 91 + (seed >> 30)) & 0xFF), int((seed >> 8) & 0x3F) + (y / 3 % 7) * 20,
                          int(((x / 3) ^ (y / 3)) & 0xFF));
        }
    }
    return image;
}

struct SixMegapixels {
    QImage left, right;
    SixMegapixels()
    {
        // The textures are 64 pixels wider than the pair, so reads at x + 24 stay inside: 2999 +
        // 24 = 3023 < 3064.
        const QImage back = noise(1, kW + 64, kH), front = noise(2, kW + 64, kH);
        const QRect square(900, 500, 1200, 1000);
        left = img::create(kW, kH);
        right = img::create(kW, kH);
        for (int y = 0; y < kH; ++y) {
            auto* l = reinterpret_cast<QRgb*>(left.scanLine(y));
            auto* r = reinterpret_cast<QRgb*>(right.scanLine(y));
            for (int x = 0; x < kW; ++x) {
                // Left shows the front texture inside the square and the back texture elsewhere.
                l[x] = (square.contains(x, y) ? front : back).pixel(x, y);
                // Right samples 24 pixels further along where the square is in front, and 8 pixels
                // further along on the background. A left pixel at x therefore reappears 24 or 8
                // pixels to its left.
                r[x] = square.contains(x + 24, y) ? front.pixel(x + 24, y) : back.pixel(x + 8, y);
            }
        }
    }
};

const SixMegapixels& pair()
{
    // Built once on first use and shared by both benchmarks, so rendering the pair stays out of
    // the timed loops.
    static const SixMegapixels p;
    return p;
}

void BM_DepthFromPair(benchmark::State& state)
{
    const QImage &left = pair().left, &right = pair().right;
    for (auto _ : state) {
        const stereo::PairDepth d = stereo::depthFromPair(left, right, 10.0, 10.0f);
        // A refused pair is reported as an error rather than timed as a success.
        if (d.map.isNull())
            state.SkipWithError(d.message.toStdString().c_str());
        benchmark::DoNotOptimize(d.map.picture.constBits());
    }
    state.SetLabel("3000x2000 pair");
    reportPeakMemory(state);
}
// Three fixed iterations, timed in wall clock with the process CPU time alongside.
BENCHMARK(BM_DepthFromPair)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

// Aligning the same pair with its right photograph turned 1° and lowered 6 rows.
void BM_AlignPair(benchmark::State& state)
{
    // The picture is turned 1° about its centre and then moved down 6 rows. Corners left uncovered
    // stay transparent from the fill.
    static const QImage turned = [] {
        QImage out(kW, kH, QImage::Format_ARGB32);
        out.fill(0);
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(kW / 2.0, kH / 2.0 + 6);
        p.rotate(1.0);
        p.translate(-kW / 2.0, -kH / 2.0);
        p.drawImage(0, 0, pair().right);
        return out;
    }();
    for (auto _ : state) {
        const stereo::Alignment a = stereo::alignPair(pair().left, turned);
        if (!a.ok)
            state.SkipWithError(a.message.toStdString().c_str());
        benchmark::DoNotOptimize(a.right.constBits());
    }
    state.SetLabel("3000x2000 pair");
    reportPeakMemory(state);
}
BENCHMARK(BM_AlignPair)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

} // namespace
