// Saving and loading a project with photographs of print size: the PNG
// image blocks dominate both.

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QGuiApplication>

#include <cstdlib>
#include <map>
#include <tuple>

#include "model/imaging.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "bench_args.h"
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
                // Smooth shading with a little grain, as a photograph has.
                row[x] = qRgba((x / 16 + i * 31 + (x * y % 7)) & 255, (y / 24 + (x * 13 + y) % 5) & 255,
                               ((x + y) / 40 + i) & 255, 255);
        }
        doc.appendTopLayer(l);
    }
}

QByteArray projectBytes(const CVemoDoc& doc)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    writeProject(doc, &out);
    return bytes;
}

// The project of the given size, encoded once for all the benchmarks.
const QByteArray& savedProject(int layers, int w, int h)
{
    static std::map<std::tuple<int, int, int>, QByteArray> cache;
    QByteArray& bytes = cache[{layers, w, h}];
    if (bytes.isEmpty()) {
        CVemoDoc doc;
        fillProject(doc, layers, w, h);
        bytes = projectBytes(doc);
    }
    return bytes;
}

// Every picture new: what an import or a first save costs.
void BM_SaveNewPictures(benchmark::State& state)
{
    CVemoDoc doc;
    fillProject(doc, int(state.range(0)), int(state.range(1)), int(state.range(2)));
    for (auto _ : state) {
        state.PauseTiming();
        doc.forEachLayer([](Layer* l) { l->leftEncoded = {}; });
        state.ResumeTiming();
        state.counters["file_MiB"] = projectBytes(doc).size() / 1048576.0;
    }
    reportPeakMemory(state);
}

void BM_LoadProject(benchmark::State& state)
{
    const QByteArray& bytes = savedProject(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    for (auto _ : state) {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        CVemoDoc loaded;
        benchmark::DoNotOptimize(loadProject(loaded, &in).complete);
    }
    state.counters["file_MiB"] = bytes.size() / 1048576.0;
    reportPeakMemory(state);
}

// Load and save again, nothing changed: compare with BM_LoadProject.
void BM_LoadAndSaveUnchanged(benchmark::State& state)
{
    const QByteArray& bytes = savedProject(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    for (auto _ : state) {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        CVemoDoc loaded;
        loadProject(loaded, &in);
        if (projectBytes(loaded) != bytes)
            state.SkipWithError("saved bytes differ");
    }
    reportPeakMemory(state);
}

// What info reads: the pictures' headers only.
void BM_ReadSizesOnly(benchmark::State& state)
{
    const QByteArray& bytes = savedProject(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    for (auto _ : state) {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        CVemoDoc loaded;
        benchmark::DoNotOptimize(loadProject(loaded, &in, LoadPictures::SizesOnly).complete);
    }
    reportPeakMemory(state);
}

// ImageMagick encoding the same pictures as PNG, one process per picture,
// its peak memory taken by /usr/bin/time.
void BM_ImageMagickPng(benchmark::State& state)
{
    CVemoDoc doc;
    fillProject(doc, 1, int(state.range(1)), int(state.range(2)));
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("p.bgra"));
    QFile file(raw);
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char*>(doc.firstLayer->leftImage.constBits()), doc.firstLayer->leftImage.sizeInBytes());
    file.close();
    const QByteArray command = QStringLiteral("/usr/bin/time -f %M -o %1/peak convert -size %2x%3 -depth 8 BGRA:%4 %1/p.png")
                                   .arg(dir.path()).arg(state.range(1)).arg(state.range(2)).arg(raw).toUtf8();
    for (auto _ : state)
        for (int i = 0; i < state.range(0); ++i)
            if (std::system(command.constData()) != 0)
                state.SkipWithError("convert failed");
    QFile peak(dir.filePath(QStringLiteral("peak")));
    if (peak.open(QIODevice::ReadOnly))
        state.counters["convert_peak_MiB"] = peak.readAll().trimmed().toDouble() / 1024.0;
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

// Three photo-sized pictures of 4000 x 6000. CPU is the whole process's:
// pictures are encoded and decoded on every core.
#define BIG Args({3, 4000, 6000})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3)
BENCHMARK(BM_SaveNewPictures)->BIG;
BENCHMARK(BM_LoadProject)->BIG;
BENCHMARK(BM_LoadAndSaveUnchanged)->BIG;
BENCHMARK(BM_ReadSizesOnly)->BIG;
BENCHMARK(BM_ImageMagickPng)->BIG;
BENCHMARK(BM_LoadContour)->Args({300000, 0})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    normalizeBenchmarkArgs(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
