// The PSD import of a file with many small layers: 4,096 and 32,767 (the
// most a PSD holds). Linear work shows as the same time per layer for both.
#include "model/psdimport.h"
#include "model/vemodoc.h"
#include "peak_memory.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "tests/psdreader/psd_bytes.h"

namespace {

// A 64 x 64 RGB document with count raw 4 x 4 layers spread over it.
std::vector<uint8_t> manyLayers(int count)
{
    // The layers are raw 4 x 4 squares placed on a 64 x 64 canvas, with four channels each (R, G,
    // B and alpha -1). Channel data goes in its own buffer so it can follow all the records.
    constexpr int kSide = 64, kLayer = 4;
    std::vector<uint8_t> records, data;
    for (int i = 0; i < count; ++i) {
        // The square steps 4 pixels right per layer and 4 down every 16 layers, wrapping modulo 60
        // so it stays inside the canvas. For example, i = 17 gives left 68 % 60 = 8 and top 4.
        const int left = (i * 4) % (kSide - kLayer), top = (i / 16 * 4) % (kSide - kLayer);
        append32(records, uint32_t(top));
        append32(records, uint32_t(left));
        append32(records, uint32_t(top + kLayer));
        append32(records, uint32_t(left + kLayer));
        append16(records, 4);
        for (int c : {0, 1, 2, -1}) {
            append16(records, uint16_t(int16_t(c)));
            // Each channel holds a 2-byte compression word of 0 (raw) followed by 16 sample bytes,
            // which gives 18.
            append32(records, 2 + kLayer * kLayer);
            append16(data, 0);
            // Alpha is opaque, and the colour samples vary with the layer, wrapping modulo 256.
            data.insert(data.end(), kLayer * kLayer, uint8_t(c < 0 ? 255 : i * 37 + c * 80));
        }
        // Blend signature and mode, opacity 255, then clipping, flags and filler as zeros.
        records.insert(records.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
        char name[16];
        const int n = std::snprintf(name, sizeof name, "L%d", i);
        // The extra data holds zero mask and blending-range lengths and then a Pascal name padded
        // to a multiple of 4. "L12" gives 8 + 1 + 3 = 12 bytes with no padding.
        std::vector<uint8_t> extra(8, 0); // no mask, no blending ranges
        extra.push_back(uint8_t(n));
        extra.insert(extra.end(), name, name + n);
        while (extra.size() % 4)
            extra.push_back(0);
        append32(records, uint32_t(extra.size()));
        records.insert(records.end(), extra.begin(), extra.end());
    }
    std::vector<uint8_t> info;
    append16(info, uint16_t(count));
    info.insert(info.end(), records.begin(), records.end());
    info.insert(info.end(), data.begin(), data.end());
    // The layer info length must be even.
    if (info.size() % 2)
        info.push_back(0);

    // RGB header: version 1, six reserved bytes, 3 channels, height, width, depth 8 and colour
    // mode 3.
    std::vector<uint8_t> b = {'8', 'B', 'P', 'S'};
    append16(b, 1);
    b.insert(b.end(), 6, 0);
    append16(b, 3);
    append32(b, kSide);
    append32(b, kSide);
    append16(b, 8);
    append16(b, 3);
    append32(b, 0);
    append32(b, 0);
    // The section length also counts the 4-byte info length and the 4-byte global mask length
    // written after the info.
    append32(b, uint32_t(4 + info.size() + 4));
    append32(b, uint32_t(info.size()));
    b.insert(b.end(), info.begin(), info.end());
    append32(b, 0);
    // The merged image is raw (compression 0) and flat grey.
    append16(b, 0);
    b.insert(b.end(), kSide * kSide * 3, 128);
    return b;
}

void BM_PsdImport_ManyLayers(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.psd"));
    const std::vector<uint8_t> bytes = manyLayers(count);
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    // Writing fails on any of three steps: the open, a short write, or the close.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        state.SkipWithError("could not write the PSD");
        return;
    }
    for (auto _ : state) {
        CVemoDoc doc;
        QString message;
        if (!importPsd(doc, path, &message)) {
            state.SkipWithError(message.toUtf8().constData());
            return;
        }
        benchmark::DoNotOptimize(doc.firstLayer);
    }
    // The layer count times the iterations, taken as a rate and then inverted, gives the time per
    // layer, so the two arguments compare directly.
    state.counters["us_per_layer"] =
        benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    reportPeakMemory(state);
}

} // namespace

BENCHMARK(BM_PsdImport_ManyLayers)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond)->Iterations(2);
