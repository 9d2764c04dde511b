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

} // namespace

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
