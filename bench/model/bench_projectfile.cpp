// Saving and loading a project with photographs of print size: the PNG
// image blocks dominate both.

#include <QBuffer>
#include <QGuiApplication>

#include "model/imaging.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "peak_memory.h"

namespace {

void fillProject(CVemoDoc& doc, int layers, int w, int h)
{
    for (int i = 0; i < layers; ++i) {
        Layer* l = CVemoDoc::newLayer();
        l->name = QStringLiteral("layer %1").arg(i);
        l->leftImage = img::create(w, h);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(l->leftImage.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] = qRgba((x + i * 31) & 255, (y * 3) & 255, (x ^ y) & 255, 255);
        }
        doc.appendTopLayer(l);
    }
}

void BM_SaveProject(benchmark::State& state)
{
    CVemoDoc doc;
    fillProject(doc, 5, int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        benchmark::DoNotOptimize(writeProject(doc, &buffer));
        state.counters["file_MiB"] = bytes.size() / 1048576.0;
    }
    reportPeakMemory(state);
}

void BM_LoadProject(benchmark::State& state)
{
    CVemoDoc doc;
    fillProject(doc, 5, int(state.range(0)), int(state.range(1)));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    writeProject(doc, &out);
    for (auto _ : state) {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        CVemoDoc loaded;
        benchmark::DoNotOptimize(loadProject(loaded, &in).complete);
    }
    reportPeakMemory(state);
}

// A layer whose contour is one chain of n anchors, stored in reverse id
// order; with dangling links every next names an id that does not exist, so
// the whole set is refused after all links were looked up.
QByteArray contourProject(int n, bool dangling)
{
    CVemoDoc empty;
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    writeProject(empty, &out);
    auto put = [&](qint32 v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](quint16 v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    put16(0); put(4); put16('B'); put16(0);   // name
    put16(1); put(2); put16(0);               // no owner
    put16(18); put(n); put(n);
    for (int i = 0; i < n; ++i) {
        const qint32 id = n - 1 - i, next = i + 1 < n ? id - 1 : -1;
        put(id);
        for (int k = 0; k < 4; ++k)
            put(0);
        put(i ? id + 1 : -1);
        put(dangling && next >= 0 ? next + 2 * n : next);
        put(-1);
        put(-1);
    }
    return bytes;
}

void BM_LoadContour(benchmark::State& state)
{
    const QByteArray bytes = contourProject(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        CVemoDoc loaded;
        benchmark::DoNotOptimize(loadProject(loaded, &in).complete);
    }
    state.counters["anchors"] = double(state.range(0));
    reportPeakMemory(state);
}

} // namespace

BENCHMARK(BM_LoadContour)->Args({300000, 0})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProject)->Args({1800, 2700})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Args({1800, 2700})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
